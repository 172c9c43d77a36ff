#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The one sound of the synthesiser: every voice plays every note on every MIDI channel. */
class SynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
