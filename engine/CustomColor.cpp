/*
 * Shapes each sample with an arctangent, taking a new drive at most once per block so that it
 * stays constant within the block.
 */
#include "engine/CustomColor.h"

#include <cmath>

CustomColor::CustomColor()
{
    parameterChanged (ParameterIds::color, defaultValueOf (ParameterIds::color));
}

void CustomColor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::color)
        color.store (newValue);
}

void CustomColor::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (color.takeIfChanged (drive))
        enabled = (drive != 1.0f);   // a NaN counts as "on", like any value other than 1

    if (! enabled)
        return;

    const auto numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        // With a drive of 2, a sample of 1.0 becomes atan(2) / 2, about 0.554, while 0.1 becomes
        // about 0.099.
        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::atan (samples[i] * drive) / drive;
    }
}
