#pragma once

#include "Expected.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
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

    The file is read as the framework's MIDI file reader reads it, and timed as its conversion to
    seconds times it, but in time proportional to the number of events (the framework's
    conversion looks through the whole tempo map for every event). Reading asks `stopRequested`
    every few thousand events, so that a huge file can be given up at once.
*/
class MidiSchedule
{
public:
    using StopRequest = std::function<bool()>;

    MidiSchedule() = default;

    /** Reads a file: exit code 3 if it is missing or unreadable, 4 if it is not a MIDI file,
        130 if stopRequested said so. */
    static Expected<MidiSchedule> load (const juce::File& file, double sampleRate, const StopRequest& stopRequested = {});

    /** Reads a standard MIDI file from a stream: exit code 4 if it is not one, 130 if stopped. */
    static Expected<MidiSchedule> read (juce::InputStream& stream, double sampleRate, const StopRequest& stopRequested = {});

    /** All events, in the order in which they are delivered. */
    const std::vector<ScheduledEvent>& getEvents() const noexcept   { return events; }

    /** The position of the last event, or 0 when there is none. Positions too far out to count
        in samples are held at the largest position there is. */
    juce::int64 getLastEventSample() const noexcept;

    /** The time of the last event, or 0 when there is none. */
    double getLastEventSeconds() const noexcept   { return lastEventSeconds; }

    /** Appends the events [first, last) to `midi`, each at its offset from blockStart, in time
        proportional to their number. They must lie at or after blockStart and the buffer must
        hold no later events. */
    void addEvents (juce::MidiBuffer& midi, size_t first, size_t last, juce::int64 blockStart) const;

    /** The index of the first event at or after `sample`. */
    size_t firstEventFrom (juce::int64 sample) const noexcept;

    /** How many events are read or scheduled between two questions to stopRequested. */
    static constexpr size_t eventsBetweenStopChecks = 16384;

private:
    std::vector<ScheduledEvent> events;
    double lastEventSeconds = 0.0;
};
