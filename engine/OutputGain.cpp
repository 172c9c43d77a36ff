/*
 * Applies a smoothed gain whose target is refreshed from the newest stored decibels.
 */
#include "engine/OutputGain.h"

void OutputGain::prepare (double sampleRate) noexcept
{
    // Taken before reset(), which jumps the ramp to its current target.
    takeNewLevel();
    smoothed.reset (sampleRate, 0.01);
}

void OutputGain::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    takeNewLevel();
    smoothed.applyGain (buffer, numSamples);
}

void OutputGain::takeNewLevel() noexcept
{
    if (float decibels = 0.0f; level.takeIfChanged (decibels))
        smoothed.setTargetValue (juce::Decibels::decibelsToGain (decibels));
}
