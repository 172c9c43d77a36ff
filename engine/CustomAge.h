#pragma once

#include "BiquadDesign.h"
#include "RealtimeHandover.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

/**
    The Age stage: a little white noise, then a low-pass and a high-pass filter, all driven by
    "age". As age grows the noise gets louder, the low-pass falls from 19820 Hz to 2000 Hz and the
    high-pass rises from 24.8 Hz to 500 Hz. The stage is never bypassed.

    Listeners design the filters as plain numbers for the prepared sample rate; the audio thread
    copies the newest set into the filters' shared coefficient objects at the start of a block, so
    no coefficient object is ever allocated or released while it is in use.
*/
class CustomAge : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;        // the rate the coefficients were designed for
        float lowPassCutoff = 19820.0f;     // nominal cutoffs, before keeping them below half the rate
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

    /** Audio thread: in place on at most the prepared number of channels, blocks of any length. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Makes the noise repeatable. Not concurrently with process(). */
    void setNoiseSeed (juce::int64 seed) noexcept   { random.setSeed (seed); }

    Settings getSettings() const noexcept   { return pendingSettings.peekLatest(); }

private:
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    void takeNewSettings() noexcept;
    void updateFilters (float age) noexcept;

    Filter lowPassFilter;
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<float> currentAge { 0.01f };
    Filter highPassFilter;
    juce::Random random;
    float noiseAmount = 0.0f;             // audio thread
    int preparedChannels = 0;
    RealtimeHandover<Settings> pendingSettings;

    JUCE_DECLARE_NON_COPYABLE (CustomAge)
};
