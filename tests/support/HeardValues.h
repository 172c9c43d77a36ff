#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** Every parameter value that a processor's listeners hear while this lives, the last one of each
    parameter by its index, normalised as the listener gets it. A plug-in wrapper is such a
    listener and passes each value on to its host: the LV2 wrapper as the parameter's current
    value, the VST3 wrapper as an edit of the user's. */
class HeardValues : private juce::AudioProcessorListener
{
public:
    explicit HeardValues (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HeardValues() override { processor.removeListener (this); }

    std::map<int, float> values;
    int count = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        values[index] = value;
        ++count;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};
