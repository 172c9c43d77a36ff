/*
 * Cuts the timeline into blocks and the blocks into calls, using one audio buffer and one MIDI
 * buffer throughout. The index `next` walks forward through the schedule's events, so none is
 * handed over twice; this relies on the events being sorted by sample. Each call goes to the sink
 * before the following one writes over the same memory.
 */
#include "tools/render/Renderer.h"

#include <algorithm>

bool Renderer::prepare (juce::AudioProcessor& processor, const Settings& settings)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (settings.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());

    if (! processor.setBusesLayout (layout))
        return false;

    // Set before prepareToPlay, so that the processor already knows it runs offline while it
    // prepares.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);
    return true;
}

bool Renderer::run (juce::AudioProcessor& processor, const Settings& settings, const MidiSchedule& schedule, juce::int64 totalSamples, const BlockSink& sink)
{
    juce::AudioBuffer<float> buffer (settings.numChannels, settings.blockSize);
    juce::MidiBuffer midi;
    const auto& events = schedule.getEvents();

    // One processBlock call over the samples [from, to) with the events [first, last).
    const auto call = [&] (juce::int64 from, juce::int64 to, size_t first, size_t last)
    {
        const auto length = static_cast<int> (to - from);
        // Refers to the start of `buffer` without allocating, so a sink that wants to keep the
        // samples must copy them.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), settings.numChannels, length);
        midi.clear();
        schedule.addEvents (midi, first, last, from);
        processor.processBlock (block, midi);
        return sink (block, length);
    };

    size_t next = 0;

    for (juce::int64 start = 0; start < totalSamples; start += settings.blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and 488.
        const auto end = start + juce::jmin<juce::int64> (settings.blockSize, totalSamples - start);
        auto last = next;

        while (last < events.size() && events[last].sample < end)
            ++last;

        auto position = start;

        // Each pass advances `position` or `next`, so the loop ends. With 5000 events at sample
        // 100 of a block from 0 to 512, the calls cover 0 to 100 without events, 100 to 100 with
        // 4096, and finally 100 to 512 with the other 904.
        while (last - next > maximumEventsPerCall)
        {
            const auto cut = next + maximumEventsPerCall;
            const auto instant = events[cut].sample;

            if (instant > position)
            {
                // Up to the first event that does not fit, with the events before it.
                const auto before = (size_t) (std::lower_bound (events.begin() + (std::ptrdiff_t) next, events.begin() + (std::ptrdiff_t) cut, instant,
                                                                [] (const ScheduledEvent& e, juce::int64 s) { return e.sample < s; })
                                              - events.begin());

                if (! call (position, instant, next, before))
                    return false;

                position = instant;
                next = before;
            }
            else
            {
                // More events than fit at this very sample: a part of them, without audio.
                if (! call (position, position, next, cut))
                    return false;

                next = cut;
            }
        }

        if (! call (position, end, next, last))
            return false;

        next = last;
    }

    return true;
}
