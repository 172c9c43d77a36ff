#include "MidiSchedule.h"

#include <algorithm>
#include <cmath>

namespace
{
    RenderError corrupt (const juce::String& message)
    {
        return { ExitCode::midiCorrupt, message };
    }

    /** Why a file's time division cannot be turned into seconds, or an empty string if it can. */
    juce::String problemWithTimeDivision (short timeFormat)
    {
        if (timeFormat == 0)
            return "its time division is 0 ticks per quarter note";

        // SMPTE timing: frames per second in the high byte (negated), ticks per frame in the low.
        if (timeFormat < 0 && (timeFormat & 0xff) == 0)
            return "its SMPTE time division has 0 ticks per frame";

        return {};
    }

    int deliveryRank (const juce::MidiMessage& message)
    {
        return message.isNoteOff() ? 0 : 1;
    }
}

Expected<MidiSchedule> MidiSchedule::load (const juce::File& file, double sampleRate)
{
    const auto name = "'" + file.getFullPathName() + "'";

    if (file.isDirectory())
        return RenderError { ExitCode::midiUnreadable, "cannot read MIDI file " + name + ": it is a folder" };

    if (! file.existsAsFile())
        return RenderError { ExitCode::midiUnreadable, "MIDI file " + name + " does not exist" };

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return RenderError { ExitCode::midiUnreadable, "cannot read MIDI file " + name + ": "
                                                       + stream.getStatus().getErrorMessage() };

    auto schedule = read (stream, sampleRate);

    if (! schedule)
        return RenderError { schedule.error().code, "MIDI file " + name + " " + schedule.error().message };

    return schedule;
}

Expected<MidiSchedule> MidiSchedule::read (juce::InputStream& stream, double sampleRate)
{
    juce::MidiFile file;
    int format = 0;

    // Missing note-offs are not invented: the synthesiser already ends a note that starts again.
    if (! file.readFrom (stream, false, &format))
        return corrupt ("is not a valid standard MIDI file (bad header or truncated track)");

    if (format == 2)
        return corrupt ("is format 2 (independent patterns), which cannot be rendered as one piece");

    if (const auto problem = problemWithTimeDivision (file.getTimeFormat()); problem.isNotEmpty())
        return corrupt ("cannot be timed: " + problem);

    file.convertTimestampTicksToSeconds();

    MidiSchedule schedule;

    for (int track = 0; track < file.getNumTracks(); ++track)
    {
        for (const auto* holder : *file.getTrack (track))
        {
            const auto& message = holder->message;

            if (message.isMetaEvent())
                continue;

            const auto sample = static_cast<juce::int64> (std::llround (message.getTimeStamp() * sampleRate));
            schedule.events.push_back ({ juce::jmax<juce::int64> (0, sample), message });
        }
    }

    std::stable_sort (schedule.events.begin(), schedule.events.end(),
                      [] (const ScheduledEvent& a, const ScheduledEvent& b)
                      {
                          if (a.sample != b.sample)
                              return a.sample < b.sample;

                          return deliveryRank (a.message) < deliveryRank (b.message);
                      });

    return schedule;
}

juce::int64 MidiSchedule::getLastEventSample() const noexcept
{
    return events.empty() ? 0 : events.back().sample;
}

void MidiSchedule::addEventsForBlock (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples) const
{
    auto event = std::lower_bound (events.begin(), events.end(), blockStart,
                                   [] (const ScheduledEvent& e, juce::int64 start) { return e.sample < start; });

    for (; event != events.end() && event->sample < blockStart + numSamples; ++event)
        midi.addEvent (event->message, static_cast<int> (event->sample - blockStart));
}
