#include "Renderer.h"

bool Renderer::prepare (juce::AudioProcessor& processor, const Settings& settings)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (settings.numChannels == 1 ? juce::AudioChannelSet::mono()
                                                      : juce::AudioChannelSet::stereo());

    if (! processor.setBusesLayout (layout))
        return false;

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);
    return true;
}

bool Renderer::run (juce::AudioProcessor& processor, const Settings& settings, const MidiSchedule& schedule,
                    juce::int64 totalSamples, const BlockSink& sink)
{
    juce::AudioBuffer<float> block (settings.numChannels, settings.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < totalSamples; start += settings.blockSize)
    {
        const auto length = static_cast<int> (juce::jmin<juce::int64> (settings.blockSize, totalSamples - start));
        block.setSize (settings.numChannels, length, false, false, true);

        midi.clear();
        schedule.addEventsForBlock (midi, start, length);
        processor.processBlock (block, midi);

        if (! sink (block, length))
            return false;
    }

    return true;
}
