#pragma once

#include "engine/LatestValue.h"
#include "engine/Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The output gain: a linear 10 ms ramp towards the level of the "gain" parameter.

    Any thread may set a new level; it only stores the newest decibels. The audio thread takes
    them at the start of each block and turns them into the ramp's target, so the ramp is never
    advanced from two threads. Before the first prepare the ramp length is 0, so a level set then
    applies in full to the first block.
*/
class OutputGain
{
public:
    OutputGain() = default;

    /** Any thread, never blocks. */
    void setLevelDecibels (float decibels) noexcept { level.store (decibels); }

    /** Not concurrently with process(). Ends any ramp on the newest level. */
    void prepare (double sampleRate) noexcept;

    /** Audio thread: multiplies the first numSamples samples of every channel. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

private:
    void takeNewLevel() noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothed { 1.0f };
    LatestValue level { defaultValueOf (ParameterIds::gain) };
};
