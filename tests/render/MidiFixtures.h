#pragma once

#include "tests/render/RenderFixtures.h"

#include <utility>
#include <vector>

/** A note as the file means it: from its note-on to its note-off, in seconds. */
using SoundingNote = std::pair<double, double>;

/**
    A small MIDI file for one of the cases that real tools write or that break files: valid
    variants a reader must not refuse, malformed events it must skip, and events on one instant
    that it must order as a musician would. What must come of it: the notes that sound, how many
    warnings the reading gives, and, for a variant of a plain file, that plain file, whose audio
    it must render exactly.
*/
struct MidiFixture
{
    juce::String name;
    juce::MemoryBlock bytes;
    std::vector<SoundingNote> notes;
    int warnings = 0;
    juce::MemoryBlock plain;
};

std::vector<MidiFixture> midiFixtures();
