#include "SimultaneousEvents.h"

#include <algorithm>
#include <limits>

namespace
{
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
}

const std::vector<const juce::MidiMessage*>& SimultaneousEvents::order (const std::vector<Run>& runs)
{
    // For each event, the note-offs of its own track after it; and all the note-offs to come.
    ordered.clear();
    laterOffs.clear();
    firstOfRun.clear();
    size_t pendingOffs = 0;

    for (const auto& run : runs)
    {
        firstOfRun.push_back (laterOffs.size());
        laterOffs.resize (laterOffs.size() + (size_t) (run.end - run.begin));
        size_t after = 0;

        for (auto* event = run.end; event-- != run.begin;)
        {
            laterOffs[firstOfRun.back() + (size_t) (event - run.begin)] = after;
            after += event->isNoteOff() ? 1u : 0u;
        }

        pendingOffs += after;
    }

    // Tracks ready to go on (the earliest first), tracks waiting (the one waiting for the fewest
    // note-offs first), and the same by track for when all of them wait. An entry whose track has
    // gone on since is let be.
    constexpr auto notWaiting = std::numeric_limits<size_t>::max();
    const auto earliest = [] (size_t a, size_t b) { return a > b; };
    const auto fewest = [] (const Waiting& a, const Waiting& b) { return a.threshold < b.threshold; };
    const auto earliestWaiting = [] (const Waiting& a, const Waiting& b) { return a.run > b.run; };
    next.assign (runs.size(), 0);
    waitsAt.assign (runs.size(), notWaiting);
    ready.clear();
    waiting.clear();
    circle.clear();

    for (size_t r = 0; r < runs.size(); ++r)
        ready.push_back (r);

    const auto place = [&] (size_t r)
    {
        const auto* event = runs[r].begin + next[r]++;
        ordered.push_back (event);

        if (runs[r].begin + next[r] != runs[r].end)
            push (ready, r, earliest);

        for (pendingOffs -= event->isNoteOff() ? 1u : 0u; ! waiting.empty() && waiting.front().threshold >= pendingOffs;)
        {
            if (const auto w = pop (waiting, fewest); waitsAt[w.run] == w.position)
            {
                waitsAt[w.run] = notWaiting;
                push (ready, w.run, earliest);
            }
        }
    };

    while (ordered.size() < laterOffs.size())
    {
        if (ready.empty())
        {
            // Tracks waiting on each other in a circle: the earliest goes on.
            if (const auto w = pop (circle, earliestWaiting); waitsAt[w.run] == w.position)
            {
                waitsAt[w.run] = notWaiting;
                place (w.run);
            }

            continue;
        }

        const auto r = pop (ready, earliest);
        const Waiting w { laterOffs[firstOfRun[r] + next[r]], r, next[r] };

        if (runs[r].begin[next[r]].isNoteOn() && pendingOffs > w.threshold)
        {
            waitsAt[r] = next[r];
            push (waiting, w, fewest);
            push (circle, w, earliestWaiting);
        }
        else
        {
            place (r);
        }
    }

    return ordered;
}
