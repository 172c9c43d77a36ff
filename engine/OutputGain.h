#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

/**
    The output gain: a linear 10 ms ramp towards the level of the "gain" parameter.

    Any thread may set a new level; only the audio thread drives the ramp. It takes the newest
    target at the start of each block, so the ramp is never advanced from two threads. Before the
    first prepare the ramp length is 0, so a level set then applies in full to the first block.
*/
class OutputGain
{
public:
    OutputGain() = default;

    /** Any thread. */
    void setLevelDecibels (float decibels) noexcept;

    /** Not concurrently with process(). Ends any ramp on the newest target. */
    void prepare (double sampleRate) noexcept;

    /** Audio thread: multiplies the first numSamples samples of every channel. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    float getTargetGain() const noexcept     { return pendingTarget.load(); }
    float getCurrentGain() const noexcept    { return smoothed.getCurrentValue(); }
    bool isRamping() const noexcept          { return smoothed.isSmoothing(); }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothed { 1.0f };
    std::atomic<float> pendingTarget { 1.0f };
};
