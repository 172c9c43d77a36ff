/*
 * Runs a processor over a stretch of samples in blocks, as a host would, and measures what comes
 * out. The public render functions all end in renderBlocks(), which cuts the time into blocks,
 * hands each its share of the events and joins the output. The processor must already be prepared
 * for the largest block size.
 */
#include "tests/support/Rendering.h"

#include <cmath>

TimedMidi noteOn (int sample, int note, float velocity, int channel)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, velocity) };
}

TimedMidi noteOff (int sample, int note, int channel)
{
    return { sample, juce::MidiMessage::noteOff (channel, note) };
}

namespace
{
    juce::AudioBuffer<float> renderBlocks (juce::AudioProcessor& processor, int numSamples, const std::vector<int>& blockSizes,
                                           const std::vector<TimedMidi>& events, juce::Range<int> bypassed)
    {
        // processBlock() reads its input from and writes its output to the same buffer, so it
        // needs the larger of the two channel counts.
        const auto numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        const auto largestBlock = *std::max_element (blockSizes.begin(), blockSizes.end());

        juce::AudioBuffer<float> result (numChannels, numSamples);
        juce::AudioBuffer<float> block (numChannels, largestBlock);
        juce::MidiBuffer midi;
        size_t nextSize = 0;

        for (int start = 0; start < numSamples;)
        {
            // The sizes are used in turn and the last block is cut to fit: sizes 64 and 100 over
            // 200 samples give 64, 100 and 36.
            const auto length = juce::jmin (blockSizes[nextSize++ % blockSizes.size()], numSamples - start);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, length);
            midi.clear();

            // Event times become relative to the block: sample 70 lands at 6 in a block that
            // starts at 64.
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + length)
                    midi.addEvent (e.message, e.sample - start);

            // A host switches the processor's own bypass parameter, when it has one, as well.
            const auto isBypassed = bypassed.contains (start);

            // The block's first sample decides for the whole block. The parameter is set only when
            // its state differs, so listeners hear one change per switch.
            if (auto* bypass = processor.getBypassParameter(); bypass != nullptr && (bypass->getValue() >= 0.5f) != isBypassed)
                bypass->setValueNotifyingHost (isBypassed ? 1.0f : 0.0f);

            if (isBypassed)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);

            for (int c = 0; c < numChannels; ++c)
                result.copyFrom (c, start, view, c, 0, length);

            start += length;
        }

        return result;
    }
}

juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, const std::vector<int>& blockSizes, const std::vector<TimedMidi>& events)
{
    return renderBlocks (processor, numSamples, blockSizes, events, {});
}

juce::AudioBuffer<float> renderBypassing (juce::AudioProcessor& processor, int numSamples, int blockSize, const std::vector<TimedMidi>& events,
                                          juce::Range<int> bypassed)
{
    return renderBlocks (processor, numSamples, { blockSize }, events, bypassed);
}

juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, int blockSize, const std::vector<TimedMidi>& events)
{
    // The vector is spelled out because a bare { blockSize } would choose this overload again and
    // recurse without end.
    return render (processor, numSamples, std::vector<int> { blockSize }, events);
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    double sum = 0.0;
    const auto* samples = buffer.getReadPointer (channel, start);

    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];

    // An empty stretch gives 0 instead of a division by zero.
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

double zeroCrossingFrequency (const float* samples, int numSamples, double sampleRate)
{
    // The distance between the first and the last upward crossing over the periods between them.
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < numSamples; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Places the crossing between the two samples by a straight line: -0.25 at index 9 and
            // 0.75 at index 10 give 9.25. The first is below zero and the second is not, so the
            // divisor is positive.
            const auto t = (i - 1) + (double) -samples[i - 1] / ((double) samples[i] - samples[i - 1]);

            if (crossings == 0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    // Crossings at 10, 110 and 210 span two periods in 200 samples, which is 441 Hz at a rate of
    // 44100. Fewer than two crossings give 0.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
