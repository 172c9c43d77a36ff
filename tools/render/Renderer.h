#pragma once

#include "tools/render/MidiSchedule.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

/**
    Runs a processor offline: prepares it for a sample rate, block size and channel count, then
    calls processBlock block after block, handing each block the events that fall inside it at
    their offsets, and passes every rendered block on.

    No call carries more than maximumEventsPerCall events: a block with more is cut where they
    fall, and more events than that at one instant are handed over in calls of no samples (which
    still start their notes). So even millions of events at one instant go through in steps of
    bounded work, and the sink, which sees every call, can stop the render between any two.
*/
class Renderer
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int numChannels = 2;
    };

    static constexpr size_t maximumEventsPerCall = 4096;

    /** Receives each rendered block (its first numSamples samples are valid, possibly none);
        returns false to stop. */
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;

    /** Sets the output bus to mono or stereo, marks the processing as offline and calls
        prepareToPlay. Returns false if the processor refuses the channel count. */
    static bool prepare (juce::AudioProcessor& processor, const Settings& settings);

    /** Renders totalSamples samples from a prepared processor. Returns false if the sink stopped it. */
    static bool run (juce::AudioProcessor& processor, const Settings& settings, const MidiSchedule& schedule, juce::int64 totalSamples, const BlockSink& sink);
};
