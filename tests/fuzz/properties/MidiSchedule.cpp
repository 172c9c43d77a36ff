// A standard MIDI file into the renderer's reader and schedule (tools/render): every scheduled
// event falls inside the render, in time order, and no note that the file ends is left sounding.

#include "tests/fuzz/properties/Properties.h"
#include "tests/fuzz/properties/PropertySupport.h"
#include "tools/render/MidiFileContent.h"
#include "tools/render/MidiSchedule.h"
#include "tools/render/SimultaneousEvents.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;

    /** For one key (channel and note): its note events on the file's last tick that has any,
        and how many of its notes sound from before that tick. */
    struct LastTick
    {
        juce::int64 tick = -1;
        int ons = 0, offs = 0;
        int soundingBefore = 0;                    // note-ons minus note-offs before the tick, never below 0
        std::map<size_t, std::vector<bool>> byTrack;   // each track's events on the tick in its order: true for a note-on
    };

    /** Whether the file, without any doubt about the order on one tick, ends every note of a key:
        - its last events are note-offs only;
        - or they are all on one track, which ends with a note-off;
        - or, with nothing sounding from before, one track starts notes on the tick and other
          tracks end at least as many there (an off with nothing earlier to end ends a note-on of
          another track on the tick, the README's rule). */
    bool endsEveryNote (const LastTick& last)
    {
        if (last.offs == 0)
            return false;

        if (last.ons == 0)
            return true;

        if (last.byTrack.size() == 1)
            return last.byTrack.begin()->second.back() == false;

        if (last.soundingBefore > 0)
            return false;

        int tracksStarting = 0, offsElsewhere = 0;
        bool starterEnds = false;

        for (const auto& [track, events] : last.byTrack)
        {
            const auto ons = (int) std::count (events.begin(), events.end(), true);
            tracksStarting += ons > 0 ? 1 : 0;
            starterEnds = starterEnds || (ons > 0 && ons != (int) events.size());
            offsElsewhere += ons == 0 ? (int) events.size() : 0;
        }

        return tracksStarting == 1 && ! starterEnds && offsElsewhere >= last.ons;
    }

    std::map<int, LastTick> notesTheFileEnds (const MidiFileContent& content)
    {
        struct NoteEvent
        {
            juce::int64 tick;
            size_t track;
            bool isOn;
        };

        std::map<int, std::vector<NoteEvent>> byKey;

        for (size_t t = 0; t < content.tracks.size(); ++t)
            for (const auto& message : content.tracks[t])
                if (message.isNoteOnOrOff())
                    byKey[SimultaneousEvents::keyOf (message)].push_back ({ (juce::int64) message.getTimeStamp(), t, message.isNoteOn() });

        std::map<int, LastTick> ends;

        for (auto& [key, events] : byKey)
        {
            std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
            LastTick last;
            last.tick = events.back().tick;

            for (const auto& event : events)
            {
                if (event.tick == last.tick)
                {
                    (event.isOn ? last.ons : last.offs)++;
                    last.byTrack[event.track].push_back (event.isOn);
                }
                else
                {
                    last.soundingBefore = event.isOn ? last.soundingBefore + 1 : juce::jmax (0, last.soundingBefore - 1);
                }
            }

            if (endsEveryNote (last))
                ends[key] = last;
        }

        return ends;
    }
}

namespace FuzzProperties
{
    std::string midiSchedule (const std::uint8_t* data, size_t size)
    {
        juce::MemoryInputStream stream (data, size, false);
        const auto schedule = MidiSchedule::read (stream, sampleRate);

        if (! schedule)
        {
            if (schedule.error().code != ExitCode::midiCorrupt || schedule.error().message.isEmpty())
                return "a file that is not read is not refused as a corrupt MIDI file with a reason";

            return {};
        }

        const auto& events = schedule.value().getEvents();
        const auto last = schedule.value().getLastEventSample();

        if (! (schedule.value().getLastEventSeconds() >= 0.0))
            return "the last event's time is not a time";

        // Every event inside the render (from 0 to the last event, which the render's length
        // is counted from), in the order of time.
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].sample < 0 || events[i].sample > last)
                return "event " + std::to_string (i) + " at sample " + std::to_string (events[i].sample) + " lies outside the render (0 to "
                     + std::to_string (last) + ")";

            if (i > 0 && events[i].sample < events[i - 1].sample)
                return "event " + std::to_string (i) + " is scheduled before the one ahead of it";

            if (events[i].message.isMetaEvent() || events[i].message.isSysEx())
                return "a meta or system-exclusive event is scheduled";
        }

        // No note the file ends is left sounding: the last note event of each such key, as the
        // synth is handed them, is a note-off.
        juce::MemoryBlock bytes (data, size);
        StopCheck never ({});
        const auto content = MidiFileContent::read (bytes, never);

        if (! content)
            return "the schedule was made from a file its reader refuses";

        std::map<int, bool> soundingAtEnd;

        for (const auto& event : events)
            if (event.message.isNoteOnOrOff())
                soundingAtEnd[SimultaneousEvents::keyOf (event.message)] = event.message.isNoteOn();

        for (const auto& [key, tick] : notesTheFileEnds (content.value()))
        {
            if (! soundingAtEnd[key])
                continue;

            std::string scheduled;

            for (const auto& event : events)
                if (event.message.isNoteOnOrOff() && SimultaneousEvents::keyOf (event.message) == key)
                    scheduled += (event.message.isNoteOn() ? " on@" : " off@") + std::to_string (event.sample);

            return "note " + std::to_string (key % 128) + " of channel " + std::to_string (key / 128 + 1) + ", which the file ends at tick "
                 + std::to_string (tick.tick) + " (" + std::to_string (tick.ons) + " on, " + std::to_string (tick.offs) + " off there, "
                 + std::to_string (tick.soundingBefore) + " sounding before), is left sounding; scheduled:" + scheduled;
        }

        return {};
    }
}
