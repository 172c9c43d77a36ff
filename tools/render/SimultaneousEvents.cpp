#include "tools/render/SimultaneousEvents.h"

#include <algorithm>
#include <limits>

namespace
{
    constexpr auto notWaiting = std::numeric_limits<size_t>::max();

    template<typename Item, typename Order>
    void push (std::vector<Item>& heap, Item item, Order order)
    {
        heap.push_back (item);
        std::push_heap (heap.begin(), heap.end(), order);
    }

    template<typename Item, typename Order>
    Item pop (std::vector<Item>& heap, Order order)
    {
        std::pop_heap (heap.begin(), heap.end(), order);
        const auto item = heap.back();
        heap.pop_back();
        return item;
    }

    // Tracks ready to go on: the earliest first. Tracks waiting for a count to fall: the one that
    // waits for the fewest first. Tracks waiting in a circle: the earliest first.
    const auto earliest = [] (size_t a, size_t b) { return a > b; };
    const auto fewest = [] (const auto& a, const auto& b) { return a.threshold < b.threshold; };
    const auto earliestWaiting = [] (const auto& a, const auto& b) { return a.run > b.run; };
}

SimultaneousEvents::SimultaneousEvents (std::vector<int> noteOffsMinusOns)
    : offsMinusOnsToCome (std::move (noteOffsMinusOns))
{
    offsMinusOnsToCome.resize (numKeys, 0);
}

int SimultaneousEvents::keyOf (const juce::MidiMessage& message) noexcept
{
    return (message.getChannel() - 1) * 128 + message.getNoteNumber();
}

int SimultaneousEvents::strayRoom (size_t key) const noexcept
{
    // The offs that find no note from before to end may pass over this tick's note-ons as long as
    // the later ticks still end every note left sounding: those they end beyond what they start.
    const auto findNothing = offsOfNothingOwn[key] - std::min (offsOfNothingOwn[key], sounding[key]);
    return std::max (0, findNothing - std::max (0, unendedOns[key] - offsMinusOnsToCome[key]));
}

void SimultaneousEvents::classify (const std::vector<Run>& runs)
{
    sequence.clear();
    kinds.clear();
    firstOfRun.clear();
    lastOfRun.clear();

    // For each note: what the later ticks end or start, the note-ons of this tick that their own
    // track does not end, and the note-offs that end nothing on their own track.
    for (const auto& run : runs)
    {
        touchedInRun.clear();

        for (auto* event = run.begin; event != run.end; ++event)
        {
            if (! event->isNoteOnOrOff())
                continue;

            const auto key = (size_t) keyOf (*event);
            touchedInRun.push_back ((int) key);
            offsMinusOnsToCome[key] += event->isNoteOn() ? 1 : -1;

            if (event->isNoteOn())
                ++started[key];
            else if (started[key] > 0)
                --started[key];
            else
                ++offsOfNothingOwn[key];
        }

        for (const auto key : touchedInRun)
        {
            unendedOns[(size_t) key] += started[(size_t) key];
            started[(size_t) key] = 0;
        }
    }

    for (const auto& run : runs)
    {
        firstOfRun.push_back (sequence.size());
        touchedInRun.clear();

        // A segment's offs of earlier notes go first; a segment ends at an event of another kind.
        const auto endSegment = [this]
        {
            for (const auto& [message, kind] : segment)
            {
                sequence.push_back (message);
                kinds.push_back (kind);
            }

            segment.clear();
        };

        for (auto* event = run.begin; event != run.end; ++event)
        {
            const auto key = event->isNoteOnOrOff() ? keyOf (*event) : -1;

            if (key >= 0)
            {
                touchedInRun.push_back (key);
                touched.push_back (key);
            }

            if (event->isNoteOn())
            {
                ++started[(size_t) key];
                segment.push_back ({ event, Kind::noteOn });
            }
            else if (event->isNoteOff())
            {
                if (started[(size_t) key] > 0)
                {
                    --started[(size_t) key];
                    segment.push_back ({ event, Kind::ownOff });
                }
                else if (claimed[(size_t) key] < sounding[(size_t) key] + strayRoom ((size_t) key))
                {
                    ++claimed[(size_t) key];
                    sequence.push_back (event);
                    kinds.push_back (Kind::earlierOff);
                }
                else
                {
                    segment.push_back ({ event, Kind::orphanOff });
                }
            }
            else
            {
                endSegment();
                sequence.push_back (event);
                kinds.push_back (Kind::other);
            }
        }

        endSegment();
        lastOfRun.push_back (sequence.size());

        for (const auto key : touchedInRun)
            started[(size_t) key] = 0;
    }

    // For each event, how many of what it may wait for come after it on its own track: those
    // it cannot wait for. And how many are to come on the whole tick.
    laterOwn.resize (sequence.size());

    for (size_t r = 0; r < runs.size(); ++r)
    {
        for (auto i = lastOfRun[r]; i-- != firstOfRun[r];)
        {
            const auto kind = kinds[i];

            if (kind == Kind::other)
                continue;

            const auto key = (size_t) keyOf (*sequence[i]);
            laterOwn[i] = kind == Kind::noteOn ? laterOffs[key] : laterOns[key];
            laterOffs[key] += kind == Kind::earlierOff ? 1u : 0u;
            laterOns[key] += kind == Kind::noteOn ? 1u : 0u;
        }

        for (auto i = firstOfRun[r]; i < lastOfRun[r]; ++i)
        {
            if (kinds[i] != Kind::other)
            {
                const auto key = (size_t) keyOf (*sequence[i]);
                pendingEarlierOffs[key] += laterOffs[key];
                pendingOns[key] += laterOns[key];
                laterOffs[key] = laterOns[key] = 0;
            }
        }
    }
}

void SimultaneousEvents::wake (std::vector<Waiting>& heap, size_t pending)
{
    while (! heap.empty() && heap.front().threshold >= pending)
    {
        if (const auto w = pop (heap, fewest); waitsAt[w.run] == w.position)
        {
            waitsAt[w.run] = notWaiting;
            push (ready, w.run, earliest);
        }
    }
}

void SimultaneousEvents::place (size_t r)
{
    const auto index = firstOfRun[r] + next[r]++;
    const auto* event = sequence[index];
    const auto kind = kinds[index];
    ordered.push_back (event);

    if (firstOfRun[r] + next[r] != lastOfRun[r])
        push (ready, r, earliest);

    if (kind == Kind::other)
        return;

    const auto key = (size_t) keyOf (*event);

    if (kind == Kind::noteOn)
    {
        ++sounding[key];
        wake (waitingForOns[key], --pendingOns[key]);
        return;
    }

    sounding[key] = std::max (0, sounding[key] - 1);

    if (kind == Kind::earlierOff)
        wake (waitingForOffs[key], --pendingEarlierOffs[key]);
}

void SimultaneousEvents::stepAside (size_t r)
{
    steppedAside.push_back (sequence[firstOfRun[r] + next[r]++]);

    if (firstOfRun[r] + next[r] != lastOfRun[r])
        push (ready, r, earliest);
}

const std::vector<const juce::MidiMessage*>& SimultaneousEvents::order (const std::vector<Run>& runs)
{
    classify (runs);
    ordered.clear();
    next.assign (runs.size(), 0);
    waitsAt.assign (runs.size(), notWaiting);
    ready.clear();
    circle.clear();

    for (size_t r = 0; r < runs.size(); ++r)
        if (runs[r].begin != runs[r].end)
            ready.push_back (r);

    steppedAside.clear();

    while (ordered.size() + steppedAside.size() < sequence.size())
    {
        if (ready.empty())
        {
            // Tracks waiting on each other in a circle: the earliest goes on. An off with nothing
            // earlier to end, which no note-on of its note follows on its own track, steps aside
            // to the end of the tick instead: going now, before the note-on it waits for, would
            // leave that note sounding for ever.
            if (const auto w = pop (circle, earliestWaiting); waitsAt[w.run] == w.position)
            {
                waitsAt[w.run] = notWaiting;

                if (kinds[firstOfRun[w.run] + next[w.run]] == Kind::orphanOff && w.threshold == 0)
                    stepAside (w.run);
                else
                    place (w.run);
            }

            continue;
        }

        const auto r = pop (ready, earliest);
        const auto index = firstOfRun[r] + next[r];
        const auto kind = kinds[index];
        const auto key = kind == Kind::other ? 0 : (size_t) keyOf (*sequence[index]);
        const Waiting w { laterOwn[index], r, next[r] };

        // A note-on waits for the offs of earlier notes; an off with nothing earlier to end waits
        // for the note-ons of the other tracks.
        auto* waitIn = kind == Kind::noteOn && pendingEarlierOffs[key] > w.threshold ? &waitingForOffs[key]
            : kind == Kind::orphanOff && pendingOns[key] > w.threshold               ? &waitingForOns[key]
                                                                                     : nullptr;

        if (waitIn == nullptr)
        {
            place (r);
            continue;
        }

        waitsAt[r] = next[r];
        push (*waitIn, w, fewest);
        push (circle, w, earliestWaiting);
    }

    for (const auto* event : steppedAside)
    {
        ordered.push_back (event);
        sounding[(size_t) keyOf (*event)] = std::max (0, sounding[(size_t) keyOf (*event)] - 1);
    }

    // What is left waiting belongs to this tick.
    for (const auto key : touched)
    {
        claimed[(size_t) key] = 0;
        unendedOns[(size_t) key] = offsOfNothingOwn[(size_t) key] = 0;
        waitingForOffs[(size_t) key].clear();
        waitingForOns[(size_t) key].clear();
    }

    touched.clear();
    return ordered;
}
