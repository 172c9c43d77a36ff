#pragma once

#include "tools/render/Expected.h"
#include "tools/render/StopCheck.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <optional>
#include <vector>

/** From `tick` on, a quarter note lasts `secondsPerQuarter`; a time signature is noted with no
    tempo, as a point where the tempo stays. */
struct TempoChange
{
    juce::int64 tick = 0;
    std::optional<double> secondsPerQuarter;
};

/**
    What a standard MIDI file holds for a render: its time division, the channel events of each
    track (in file order, their tick as time stamp) and the tempo changes of all tracks.

    The chunks are read as the standard asks, not as the framework's reader reads them: an RMID
    file is unwrapped from its RIFF "data" chunk, the header is read by its stated length, chunks
    of other types are skipped, anything after the last track is ignored, and up to 65535 tracks
    are read. Each event is parsed by the framework's MidiMessage (running status, lengths, meta
    events); what it gets wrong is done here: system-exclusive packets and escapes are skipped by
    their length, and the checks it leaves out are made. The framework's reader also sorts each
    track, note-offs first on a tick, which loses the file's order.

    A malformed event is skipped with a warning naming its track and byte, and the rest of the
    track is read; only where the track cannot be followed any further (a length that runs past
    its end) is the rest of it lost, with a warning. A track that starts in running status takes
    the status that the track before ended with, with a warning.
*/
struct MidiFileContent
{
    int format = 0;
    short timeDivision = 0;                               // the header's word: ticks per quarter, or an SMPTE pair
    std::vector<std::vector<juce::MidiMessage>> tracks;   // channel events only
    std::vector<TempoChange> tempoChanges;                // and time signatures, in track order, each track's in time order
    juce::StringArray warnings;                           // the first maximumWarnings
    int unlistedWarnings = 0;                             // and how many more there were

    static constexpr int maximumWarnings = 20;

    /** Exit code 4 when the bytes are not a format 0 or 1 MIDI file that can be timed, 130 if stopped. */
    static Expected<MidiFileContent> read (const juce::MemoryBlock& bytes, StopCheck& stop);

    void warn (const juce::String& warning);
};
