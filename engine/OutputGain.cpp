#include "OutputGain.h"

void OutputGain::setLevelDecibels (float decibels) noexcept
{
    pendingTarget.store (juce::Decibels::decibelsToGain (decibels));
}

void OutputGain::prepare (double sampleRate) noexcept
{
    smoothed.setTargetValue (pendingTarget.load());
    smoothed.reset (sampleRate, 0.01);
}

void OutputGain::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    smoothed.setTargetValue (pendingTarget.load());
    smoothed.applyGain (buffer, numSamples);
}
