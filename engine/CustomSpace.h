#pragma once

#include "engine/LatestValue.h"
#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

/**
    The Space stage: a half-second feedback delay and a reverb behind a dry/wet blend, all driven
    by "space". At 0 the stage passes its input; as it grows the echo gets louder and feeds back
    more. The reverb takes the settings computed from "space" only when the stage is prepared or
    a whole state is restored; a knob moved while playing reaches it at the next prepare.

    The listener only stores the newest value; the audio thread derives the settings from it at
    the start of its next block (and in prepare), so they always change as one set.
*/
class CustomSpace : public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Everything that one "space" value stands for. */
    struct Settings
    {
        float wetProportion = 0.0f;
        float feedback = 0.0f;
        float delayGain = 0.3f;
        float damping = 1.0f;
        float wetLevel = 0.5f;
        float dryLevel = 1.3f;
        float freezeMode = 0.0f;

        static Settings forSpace (float x) noexcept;
    };

    CustomSpace();

    /** Any thread, never blocks. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Not concurrently with process(). Sizes and clears the delay line; the reverb takes the newest settings. */
    void prepare (double sampleRate, int samplesPerBlock, int numChannels);

    /** Not concurrently with process(). Empties the echo line and the reverb; allocates nothing. */
    void reset() noexcept;

    /** Any thread, never blocks. A restored state is heard whole from the next block: the
        reverb then takes the settings of the newest "space" without waiting for a prepare. */
    void takeReverbSettingsAtNextBlock() noexcept { reverbSettingsWanted.store (true, std::memory_order_release); }

    /** Audio thread: in place on at most the prepared number of channels. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The number of samples of the half-second line at a sample rate. */
    static int delayLengthFor (double sampleRate) noexcept;

private:
    void takeNewSpace() noexcept;
    void processChunk (juce::dsp::AudioBlock<float>& block) noexcept;
    void processDelay (juce::dsp::AudioBlock<float>& block) noexcept;

    juce::dsp::DryWetMixer<float> mixer;
    juce::Reverb reverb;
    juce::Reverb::Parameters reverbParams;
    juce::AudioBuffer<float> delayBuffer;
    float inputGain = 1.0f;
    float delayGain = 0.3f;
    float feedback = 0.0f;
    int delayLength = 1;
    int readIndex = 0;   // read and write positions belong to the audio thread alone
    int writeIndex = 0;
    int preparedChannels = 0;
    int preparedBlockSize = 0;
    LatestValue space { defaultValueOf (ParameterIds::space) };
    std::atomic<bool> reverbSettingsWanted { false };
    std::atomic<float> spaceValue { defaultValueOf (ParameterIds::space) };   // the last value of any ID: turns the reverb on when not 0

    JUCE_DECLARE_NON_COPYABLE (CustomSpace)
};
