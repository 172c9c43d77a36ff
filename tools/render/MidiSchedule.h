#pragma once

#include "tools/render/Expected.h"
#include "tools/render/StopCheck.h"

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
    positions for one sample rate, with the file's tempo changes taken into account
    (MidiFileContent reads the file, TickClock times it, SimultaneousEvents orders each tick). A
    note of no length is given shortNoteSeconds.

    Meta and system-exclusive events only shape the timing and are not scheduled. Reading and
    ordering ask the stop request every few thousand events, so that a huge file is given up at
    once, and take time in proportion to the number of events.
*/
class MidiSchedule
{
public:
    /** The largest file that is read: real MIDI files take kilobytes, a few megabytes at most. */
    static constexpr juce::int64 maximumFileSize = 8 * 1024 * 1024;

    /** How long a note of no length (its note-on and note-off on one tick) sounds: as long as a
        drum machine's trigger, so that a drum part's hits are heard. */
    static constexpr double shortNoteSeconds = 0.01;

    MidiSchedule() = default;

    /** Reads a file: exit code 3 if it is missing or unreadable, 4 if it is not a MIDI file or
        larger than maximumFileSize, 130 if stopRequested said so. */
    static Expected<MidiSchedule> load (const juce::File& file, double sampleRate, const StopCheck::Request& stopRequested = {});

    /** Reads a standard MIDI file from a stream: exit code 4 if it is not one, 130 if stopped.
        Notes of no length last `shortNotesLast` seconds; 0 leaves them as the file has them. */
    static Expected<MidiSchedule> read (juce::InputStream& stream, double sampleRate, const StopCheck::Request& stopRequested = {},
                                        double shortNotesLast = shortNoteSeconds);

    /** All events, in the order in which they are delivered. */
    const std::vector<ScheduledEvent>& getEvents() const noexcept { return events; }

    /** What was wrong with the file and skipped ("track 2, byte 345: ..."), at most a few lines. */
    const juce::StringArray& getWarnings() const noexcept { return warnings; }

    /** The position of the last event, or 0 when there is none. Positions too far out to count
        in samples are held at the largest position there is. */
    juce::int64 getLastEventSample() const noexcept;

    /** The time of the last event, or 0 when there is none. */
    double getLastEventSeconds() const noexcept { return lastEventSeconds; }

    /** Appends the events [first, last) to `midi`, each at its offset from blockStart, in time
        proportional to their number. They must lie at or after blockStart and the buffer must
        hold no later events. */
    void addEvents (juce::MidiBuffer& midi, size_t first, size_t last, juce::int64 blockStart) const;

private:
    std::vector<ScheduledEvent> events;
    juce::StringArray warnings;
    double lastEventSeconds = 0.0;
};
