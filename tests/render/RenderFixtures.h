#pragma once

#include "tests/support/ScratchFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <initializer_list>
#include <vector>

/** One event of a track in a hand-made MIDI file: its absolute tick and its raw bytes. */
struct TrackEvent
{
    int tick;
    std::vector<juce::uint8> bytes;
};

using Track = std::vector<TrackEvent>;

/** The bytes of a standard MIDI file, written here byte by byte so that the tests do not rely on
    the framework's writer. `division` is the raw time-division word (ticks per quarter note, or
    an SMPTE pair). Each track gets an end-of-track event after its last event. */
juce::MemoryBlock midiFileBytes (int format, int division, const std::vector<Track>& tracks);

/** The pieces of such a file, for files put together by hand: a chunk of any type (its length
    big-endian), the header chunk, and a track chunk as midiFileBytes writes it (or without its
    end-of-track event). */
juce::MemoryBlock chunk (const char* type, const juce::MemoryBlock& content);
juce::MemoryBlock headerChunk (int format, int numTracks, int division);
juce::MemoryBlock trackChunk (const Track& track, bool endOfTrack = true);

/** The bytes given, end to end. */
juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts);

TrackEvent noteOnAt (int tick, int note, int channel = 1);
TrackEvent noteOffAt (int tick, int note, int channel = 1);
TrackEvent tempoAt (int tick, int microsecondsPerQuarter);
TrackEvent textAt (int tick, const char* text);
