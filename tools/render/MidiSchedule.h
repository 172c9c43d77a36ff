#pragma once

#include "Expected.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

/** A MIDI message at a sample position of the whole render. */
struct ScheduledEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

/**
    The channel events of a standard MIDI file, merged from all its tracks and placed at sample
    positions for one sample rate, with the file's tempo changes taken into account.

    Meta events (tempo, names, end of track) only shape the timing and are not scheduled. Events
    that land on the same sample keep their file order, except that note-offs go before other
    events there, so that a note ended on one track and started again on another sounds.
*/
class MidiSchedule
{
public:
    MidiSchedule() = default;

    /** Reads a file: exit code 3 if it is missing or unreadable, 4 if it is not a MIDI file. */
    static Expected<MidiSchedule> load (const juce::File& file, double sampleRate);

    /** Reads a standard MIDI file from a stream: exit code 4 if it is not one. */
    static Expected<MidiSchedule> read (juce::InputStream& stream, double sampleRate);

    /** All events, in the order in which they are delivered. */
    const std::vector<ScheduledEvent>& getEvents() const noexcept   { return events; }

    /** The position of the last event, or 0 when there is none. */
    juce::int64 getLastEventSample() const noexcept;

    /** Adds the events from [blockStart, blockStart + numSamples) to `midi`, each at its
        offset from blockStart. */
    void addEventsForBlock (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples) const;

private:
    std::vector<ScheduledEvent> events;
};
