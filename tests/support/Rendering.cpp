#include "Rendering.h"
#include "engine/VelmoraAudioProcessor.h"

#include <cmath>

TimedMidi noteOn (int sample, int note, float velocity, int channel)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, velocity) };
}

TimedMidi noteOff (int sample, int note, int channel)
{
    return { sample, juce::MidiMessage::noteOff (channel, note) };
}

juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, int blockSize,
                                 const std::vector<TimedMidi>& events, int numChannels)
{
    juce::AudioBuffer<float> result (numChannels, numSamples);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - start);
        block.setSize (numChannels, length, false, false, true);
        midi.clear();

        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + length)
                midi.addEvent (e.message, e.sample - start);

        processor.processBlock (block, midi);

        for (int c = 0; c < numChannels; ++c)
            result.copyFrom (c, start, block, c, 0, length);
    }

    return result;
}

void setParameter (VelmoraAudioProcessor& processor, const juce::String& parameterID, float value)
{
    auto* parameter = processor.apvts.getParameter (parameterID);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float parameterValue (VelmoraAudioProcessor& processor, const juce::String& parameterID)
{
    return processor.apvts.getRawParameterValue (parameterID)->load();
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    double sum = 0.0;
    const auto* samples = buffer.getReadPointer (channel, start);

    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];

    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

double zeroCrossingFrequency (const float* samples, int numSamples, double sampleRate)
{
    // Interpolated upward crossings: the distance between the first and the last over their count.
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < numSamples; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const auto t = (i - 1) + (double) -samples[i - 1] / ((double) samples[i] - samples[i - 1]);

            if (crossings == 0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}
