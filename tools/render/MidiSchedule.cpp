#include "tools/render/MidiSchedule.h"
#include "tools/render/MidiFileContent.h"
#include "tools/render/SimultaneousEvents.h"
#include "tools/render/TickClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    RenderError tooLarge()
    {
        return { ExitCode::midiCorrupt,
                 "is larger than " + juce::String (MidiSchedule::maximumFileSize / (1024 * 1024)) + " MB, the most that is read of a MIDI file" };
    }

    /** A sample position, held at the largest one for times too far out to count. */
    juce::int64 sampleAt (double seconds, double sampleRate)
    {
        const auto position = seconds * sampleRate;
        return position < 9.0e18 ? juce::jmax<juce::int64> (0, std::llround (position)) : std::numeric_limits<juce::int64>::max();
    }

    /**
        Gives a note of no length (its note-on and note-off on one tick, as drum parts write their
        hits) a short length, so that it sounds as a short hit rather than not at all: its
        note-off is held back until `length` samples later, or until the next event of the same
        note if that comes first. Every other event passes straight through.
    */
    class ShortNotes
    {
    public:
        ShortNotes (std::vector<ScheduledEvent>& e, juce::int64 lengthInSamples)
            : events (e),
              length (lengthInSamples)
        {
        }

        /** Starts a tick: the held note-offs due by `sample` go first. */
        void startTick (juce::int64 sample)
        {
            releaseUntil (sample);

            for (const auto key : startedOnTick)
                startedCount[(size_t) key] = 0;

            startedOnTick.clear();
        }

        void add (juce::int64 sample, const juce::MidiMessage& message)
        {
            if (length == 0 || ! message.isNoteOnOrOff())
            {
                events.push_back ({ sample, message });
                return;
            }

            const auto key = SimultaneousEvents::keyOf (message);

            if (heldUntil[(size_t) key] >= 0)
                release (key, sample);

            if (message.isNoteOn())
            {
                if (startedCount[(size_t) key]++ == 0)
                    startedOnTick.push_back (key);
            }
            else if (startedCount[(size_t) key] > 0)
            {
                --startedCount[(size_t) key];
                const auto due = sample > std::numeric_limits<juce::int64>::max() - length ? std::numeric_limits<juce::int64>::max() : sample + length;
                heldUntil[(size_t) key] = due;
                held[(size_t) key] = message;
                push ({ due, key });
                return;
            }

            events.push_back ({ sample, message });
        }

        /** Ends the schedule: every held note-off at its time. */
        void finish() { releaseUntil (std::numeric_limits<juce::int64>::max()); }

    private:
        struct Due
        {
            juce::int64 sample;
            int key;
            bool operator<(const Due& other) const noexcept { return sample > other.sample; }   // the earliest first
        };

        void push (Due due)
        {
            queue.push_back (due);
            std::push_heap (queue.begin(), queue.end());
        }

        void release (int key, juce::int64 sample)
        {
            events.push_back ({ sample, held[(size_t) key] });
            heldUntil[(size_t) key] = -1;
        }

        void releaseUntil (juce::int64 sample)
        {
            while (! queue.empty() && queue.front().sample <= sample)
            {
                std::pop_heap (queue.begin(), queue.end());
                const auto due = queue.back();
                queue.pop_back();

                // One released early since is let be.
                if (heldUntil[(size_t) due.key] == due.sample)
                    release (due.key, due.sample);
            }
        }

        std::vector<ScheduledEvent>& events;
        const juce::int64 length;
        std::vector<juce::int64> heldUntil = std::vector<juce::int64> (16 * 128, -1);
        std::vector<juce::MidiMessage> held = std::vector<juce::MidiMessage> (16 * 128);
        std::vector<Due> queue;
        std::vector<int> startedCount = std::vector<int> (16 * 128, 0), startedOnTick;   // note-ons on this tick not yet ended, by key
    };

    /** Where the merge of the tracks is in one of them: at `index`, whose tick is `tick`. */
    struct Cursor
    {
        juce::int64 tick;
        size_t track, index;

        // For a heap that gives the earliest tick first, and on one tick the earliest track.
        bool operator<(const Cursor& other) const noexcept { return tick != other.tick ? tick > other.tick : track > other.track; }
    };
}

Expected<MidiSchedule> MidiSchedule::load (const juce::File& file, double sampleRate, const StopCheck::Request& stopRequested)
{
    const auto name = "'" + file.getFullPathName() + "'";

    if (file.isDirectory())
        return RenderError { ExitCode::midiUnreadable, "cannot read MIDI file " + name + ": it is a folder" };

    if (! file.existsAsFile())
        return RenderError { ExitCode::midiUnreadable, "MIDI file " + name + " does not exist" };

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return RenderError { ExitCode::midiUnreadable, "cannot read MIDI file " + name + ": " + stream.getStatus().getErrorMessage() };

    auto schedule = file.getSize() > maximumFileSize ? Expected<MidiSchedule> (tooLarge()) : read (stream, sampleRate, stopRequested);

    if (! schedule)
        return RenderError { schedule.error().code, "MIDI file " + name + " " + schedule.error().message };

    return schedule;
}

Expected<MidiSchedule> MidiSchedule::read (juce::InputStream& stream, double sampleRate, const StopCheck::Request& stopRequested, double shortNotesLast)
{
    // The bound holds even if the file grows while it is read.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, maximumFileSize + 1);

    if ((juce::int64) bytes.getSize() > maximumFileSize)
        return tooLarge();

    StopCheck stop (stopRequested);
    auto content = MidiFileContent::read (bytes, stop);

    if (! content)
        return content.error();

    const auto& tracks = content.value().tracks;
    TickClock clock (content.value().timeDivision, std::move (content.value().tempoChanges));
    MidiSchedule schedule;
    schedule.warnings = content.value().warnings;

    if (const auto more = content.value().unlistedWarnings; more > 0)
        schedule.warnings.add ("and " + juce::String (more) + " more like these");

    // The tracks merged tick by tick: on each, the events of every track that has some there,
    // put in order by SimultaneousEvents.
    std::vector<Cursor> cursors;
    std::vector<SimultaneousEvents::Run> runs;
    ShortNotes shortNotes (schedule.events, std::llround (shortNotesLast * sampleRate));

    size_t total = 0;

    for (size_t t = 0; t < tracks.size(); ++t)
    {
        total += tracks[t].size();

        if (! tracks[t].empty())
            cursors.push_back ({ (juce::int64) tracks[t].front().getTimeStamp(), t, 0 });
    }

    schedule.events.reserve (total);

    // How many more of each note the file ends than it starts: an off that finds nothing to end is
    // a stray one if a later off is free to end its note.
    std::vector<int> noteOffsMinusOns (SimultaneousEvents::numKeys, 0);

    for (const auto& track : tracks)
        for (const auto& message : track)
            if (message.isNoteOnOrOff())
                noteOffsMinusOns[(size_t) SimultaneousEvents::keyOf (message)] += message.isNoteOff() ? 1 : -1;

    SimultaneousEvents simultaneous (std::move (noteOffsMinusOns));

    std::make_heap (cursors.begin(), cursors.end());

    while (! cursors.empty())
    {
        const auto tick = cursors.front().tick;
        runs.clear();

        // A track moved on to a later tick goes back in the heap behind those still on this one.
        while (! cursors.empty() && cursors.front().tick == tick)
        {
            std::pop_heap (cursors.begin(), cursors.end());
            auto cursor = cursors.back();
            cursors.pop_back();
            const auto& track = tracks[cursor.track];
            const auto first = cursor.index;

            while (cursor.index < track.size() && (juce::int64) track[cursor.index].getTimeStamp() == tick)
                ++cursor.index;

            runs.push_back ({ track.data() + first, track.data() + cursor.index });

            if (cursor.index < track.size())
            {
                cursors.push_back ({ (juce::int64) track[cursor.index].getTimeStamp(), cursor.track, cursor.index });
                std::push_heap (cursors.begin(), cursors.end());
            }
        }

        schedule.lastEventSeconds = clock.secondsAt (tick);
        const auto sample = sampleAt (schedule.lastEventSeconds, sampleRate);
        shortNotes.startTick (sample);

        for (const auto* message : simultaneous.order (runs))
        {
            if (stop())
                return RenderError { ExitCode::interrupted, "was not read to its end: interrupted" };

            shortNotes.add (sample, *message);
        }
    }

    // A note of no length at the end lasts its short length too.
    const auto lastTickSample = schedule.getLastEventSample();
    shortNotes.finish();

    if (schedule.getLastEventSample() > lastTickSample)
        schedule.lastEventSeconds += shortNotesLast;

    return schedule;
}

juce::int64 MidiSchedule::getLastEventSample() const noexcept
{
    return events.empty() ? 0 : events.back().sample;
}

void MidiSchedule::addEvents (juce::MidiBuffer& midi, size_t first, size_t last, juce::int64 blockStart) const
{
    // The framework's addEvent looks for its place from the start of the buffer, which makes a
    // block of many events quadratic. Each event is encoded alone by the framework here, then
    // its bytes are appended: the events are in time order, so appending keeps the buffer's order.
    juce::MidiBuffer one;

    for (auto i = first; i < last; ++i)
    {
        one.clear();
        one.addEvent (events[i].message, (int) (events[i].sample - blockStart));
        midi.data.addArray (one.data);
    }
}
