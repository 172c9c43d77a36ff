/*
 * Adds noise to a block and then runs it through a low-pass and a high-pass filter, all set by one
 * age value. parameterChanged only stores the age; process picks it up through takeNewAge before
 * touching samples, and design turns it into a noise amount and two coefficient sets. prepare must
 * run before process, because until then preparedChannels is 0 and process returns without
 * changing the buffer.
 */
#include "engine/CustomAge.h"
#include "engine/Parameters.h"

namespace
{
    void copyInto (juce::dsp::IIR::Coefficients<float>& target, const BiquadDesign::Coefficients& values) noexcept
    {
        // The target must already hold five coefficients, since this writes through its raw
        // pointer without resizing; the constructor's six-argument objects do, with a0 divided
        // out.
        auto* raw = target.getRawCoefficients();

        for (size_t i = 0; i < values.size(); ++i)
            raw[i] = values[i];
    }
}

CustomAge::Settings CustomAge::Settings::forAge (float age, double rate) noexcept
{
    Settings s;
    // An age of 0.5 gives a low-pass at 11000 Hz, a high-pass at 260 Hz and a noise amount of
    // 0.05.
    s.lowPassCutoff = 2000.0f + 18000.0f * juce::jlimit (0.0f, 1.0f, 1.0f - age);
    s.highPassCutoff = 20.0f + 480.0f * juce::jlimit (0.0f, 1.0f, age);

    // Exactly the minimum switches the noise off; anything above it already adds some.
    s.noiseAmount = age == 0.01f ? 0.0f : age / 10.0f;

    // At 32000 Hz the limit is 14400 Hz, so a nominal 19820 Hz is designed at 14400, while
    // lowPassCutoff keeps the nominal value.
    const auto maximum = BiquadDesign::maximumCutoff (rate);
    s.lowPass = BiquadDesign::lowPass (rate, juce::jmin (s.lowPassCutoff, maximum));
    s.highPass = BiquadDesign::highPass (rate, juce::jmin (s.highPassCutoff, maximum));
    return s;
}

CustomAge::CustomAge()
{
    // The coefficient objects are made once here and only ever overwritten in place afterwards.
    lowPassFilter.state = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    highPassFilter.state = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

    parameterChanged (ParameterIds::age, defaultValueOf (ParameterIds::age));
    takeNewAge();
}

void CustomAge::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::age)
        age.store (newValue);
}

void CustomAge::reset() noexcept
{
    lowPassFilter.reset();
    highPassFilter.reset();
}

void CustomAge::prepare (double newSampleRate, int samplesPerBlock, int numChannels)
{
    // Stored before design(), which reads it.
    sampleRate = newSampleRate;

    // A new rate needs a new design even when the age has not moved.
    age.takeIfChanged (currentAge);
    design (currentAge);

    preparedChannels = juce::jmax (0, numChannels);
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) juce::jmax (0, samplesPerBlock), (juce::uint32) preparedChannels };
    lowPassFilter.prepare (spec);
    lowPassFilter.reset();
    highPassFilter.prepare (spec);
    highPassFilter.reset();
}

void CustomAge::takeNewAge() noexcept
{
    if (age.takeIfChanged (currentAge))
        design (currentAge);
}

void CustomAge::design (float newAge) noexcept
{
    const auto s = Settings::forAge (newAge, sampleRate);
    noiseAmount = s.noiseAmount;
    copyInto (*lowPassFilter.state, s.lowPass);
    copyInto (*highPassFilter.state, s.highPass);
}

void CustomAge::process (juce::AudioBuffer<float>& buffer) noexcept
{
    takeNewAge();

    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Channels draw from one generator in turn, a whole block each, so with several channels a
    // fixed seed repeats each channel's noise only if the block lengths repeat too.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        // One draw per sample even when the amount is 0, so the noise sequence does not depend on it.
        for (int i = 0; i < numSamples; ++i)
            samples[i] += (random.nextFloat() * 0.25f - 0.125f) * noiseAmount;
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> context (block);
    lowPassFilter.process (context);
    highPassFilter.process (context);
}
