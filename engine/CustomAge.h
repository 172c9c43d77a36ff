#pragma once

#include "engine/BiquadDesign.h"
#include "engine/LatestValue.h"
#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

/**
    The Age stage: a little white noise, then a low-pass and a high-pass filter, all driven by
    "age". As age grows the noise gets louder, the low-pass falls from 19820 Hz to 2000 Hz and the
    high-pass rises from 24.8 Hz to 500 Hz. The stage is never bypassed.

    The listener only stores the newest age. At the start of a block (and in prepare) the audio
    thread designs the filters for it as plain numbers and copies them into the filters' shared
    coefficient objects, so no coefficient object is ever allocated or released while in use.
*/
class CustomAge : public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Everything that one age stands for at one sample rate. */
    struct Settings
    {
        float lowPassCutoff = 19820.0f;   // nominal cutoffs, before keeping them below half the rate
        float highPassCutoff = 24.8f;
        float noiseAmount = 0.0f;
        BiquadDesign::Coefficients lowPass {};
        BiquadDesign::Coefficients highPass {};

        static Settings forAge (float age, double sampleRate) noexcept;
    };

    CustomAge();

    /** Any thread, never blocks. Acts on "age" only. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Not concurrently with process(). Designs the filters for the new rate and clears their state. */
    void prepare (double sampleRate, int samplesPerBlock, int numChannels);

    /** Not concurrently with process(). Forgets the filters' history; allocates nothing. */
    void reset() noexcept;

    /** Audio thread: in place on at most the prepared number of channels, blocks of any length. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Makes the noise repeatable. Not concurrently with process(). */
    void setNoiseSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

private:
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    void takeNewAge() noexcept;
    void design (float age) noexcept;

    Filter lowPassFilter;
    double sampleRate = 48000.0;
    Filter highPassFilter;
    juce::Random random;
    float noiseAmount = 0.0f;
    float currentAge = defaultValueOf (ParameterIds::age);   // the age the filters are designed for
    int preparedChannels = 0;
    LatestValue age { defaultValueOf (ParameterIds::age) };

    JUCE_DECLARE_NON_COPYABLE (CustomAge)
};
