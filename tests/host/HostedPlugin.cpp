/*
 * Finds the built plug-in through one format's host, makes instances of it and gives tests access
 * to parameters by name and real value. Loading scans the plug-in's identifier anew for each
 * instance and creates the first type found. Parameter values pass through the plug-in's own text
 * conversion in both directions, so tests need not know its value ranges.
 */
#include "tests/host/HostedPlugin.h"

#include <cmath>

PluginLoader::PluginLoader (const FormatUnderTest& formatToLoad)
    : format (formatToLoad)
{
    // The manager takes ownership of the released format, which is the only one added and so has
    // index 0.
    manager.addFormat (format.createFormat().release());
}

juce::OwnedArray<juce::PluginDescription> PluginLoader::findTypes() const
{
    juce::OwnedArray<juce::PluginDescription> types;
    manager.getFormat (0)->findAllTypesForFile (types, format.pluginIdentifier());
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (double sampleRate, int blockSize) const
{
    const auto types = findTypes();

    if (types.isEmpty())
    {
        ADD_FAILURE() << format.name << " host does not find " << format.pluginIdentifier();
        return {};
    }

    juce::String error;
    // The description belongs to the local array, which has to live until this call returns.
    auto instance = manager.createPluginInstance (*types.getFirst(), sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << format.name << " host cannot create the plug-in: " << error;

    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

std::vector<juce::AudioProcessorParameter*> processorParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameter*> result;

    // A missing parameter is skipped, so the result gets shorter and later ones move up an index.
    for (const auto& expected : expectedParameters)
    {
        if (auto* parameter = findParameter (processor, expected.name))
            result.push_back (parameter);
        else
            ADD_FAILURE() << "no parameter named " << expected.name;
    }

    return result;
}

void setRealValue (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.getValueForText (juce::String (value)));
}

float realValue (const juce::AudioProcessorParameter& parameter)
{
    // The result is only as precise as the digits in the plug-in's text.
    return parameter.getText (parameter.getValue(), 100).getFloatValue();
}

float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    return buffer.getMagnitude (channel, start, numSamples);
}

double noteFrequency (int note)
{
    // Note 81 gives 440 * 2^(12 / 12) = 880 Hz. Dividing by 12.0 rather than 12 keeps the fraction
    // for notes between octaves.
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}
