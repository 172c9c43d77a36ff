#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The framework's synthesiser with one change: choosing a voice to steal allocates nothing.

    The framework's own choice empties an array that frees its storage, so every steal would
    allocate on the audio thread. This one applies the same rules (the oldest voice with the same
    note; else the oldest released voice; else the oldest without a key down; else the oldest
    unprotected; the lowest and highest held notes are protected) over a fixed array.
*/
class RealtimeSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maximumVoices = 32;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const override;
};
