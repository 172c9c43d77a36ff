// velmora_vst3_state: loads the built VST3 in the framework's VST3 host, restores a processor state
// blob and sets parameters if asked, then writes the processor's state blob and prints the
// parameters. Built for Linux and for Windows, it lets the Windows tests show that each build of
// the plug-in reads the other's states.
//
//   velmora_vst3_state BUNDLE [--load BLOB] [--set ID=VALUE]... [--save BLOB]

#include "tests/host/HostStates.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <iostream>

namespace
{
    // The names under which the host shows the processor's parameters.
    const std::pair<const char*, const char*> parameterNames[] {
        { "gain", "Output Gain" }, { "time", "Time" }, { "color", "Color" }, { "space", "Space" }, { "age", "Age" }
    };

    juce::AudioProcessorParameter* parameterWithId (juce::AudioProcessor& plugin, const juce::String& id)
    {
        for (const auto& [parameterId, name] : parameterNames)
            if (id == parameterId)
                for (auto* parameter : plugin.getParameters())
                    if (parameter->getName (100) == name)
                        return parameter;

        return nullptr;
    }

    int fail (const juce::String& message)
    {
        std::cerr << "velmora_vst3_state: " << message << std::endl;
        return 1;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::ArgumentList arguments (argc, argv);

    if (arguments.size() < 1)
        return fail ("usage: velmora_vst3_state BUNDLE [--load BLOB] [--set ID=VALUE]... [--save BLOB]");

    // The framework's host takes the bundle on Linux and the binary inside it on Windows.
    juce::VST3PluginFormat format;
    const auto bundle = arguments[0].resolveAsFile();
    auto identifier = bundle.getFullPathName();

    if (! format.fileMightContainThisPluginType (identifier))
        for (const auto& binary : bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, bundle.getFileName()))
            identifier = binary.getFullPathName();

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);

    if (types.isEmpty())
        return fail ("no plug-in in " + arguments[0].text);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types.getFirst(), 48000.0, 512, error);

    if (plugin == nullptr)
        return fail ("cannot create the plug-in: " + error);

    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto option = arguments[i].text;

        if (i + 1 >= arguments.size())
            return fail (option + " needs a value");

        const auto value = arguments[++i];

        if (option == "--load")
        {
            juce::MemoryBlock blob;

            if (! value.resolveAsFile().loadFileAsData (blob))
                return fail ("cannot read " + value.text);

            juce::MemoryBlock hostState;
            plugin->getStateInformation (hostState);
            const auto state = Vst3State::withProcessorBlob (hostState, blob);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
        }
        else if (option == "--set")
        {
            auto* parameter = parameterWithId (*plugin, value.text.upToFirstOccurrenceOf ("=", false, false));

            if (parameter == nullptr)
                return fail ("no parameter for " + value.text);

            parameter->setValueNotifyingHost (parameter->getValueForText (value.text.fromFirstOccurrenceOf ("=", false, false)));
        }
        else if (option == "--save")
        {
            juce::MemoryBlock hostState;
            plugin->getStateInformation (hostState);
            const auto blob = Vst3State::processorBlob (hostState);

            if (blob.isEmpty() || ! value.resolveAsFile().replaceWithData (blob.getData(), blob.getSize()))
                return fail ("cannot write the state to " + value.text);
        }
        else
        {
            return fail ("unknown option " + option);
        }
    }

    for (const auto& [id, name] : parameterNames)
        if (auto* parameter = parameterWithId (*plugin, id))
            std::cout << id << "=" << parameter->getText (parameter->getValue(), 100) << std::endl;

    return 0;
}
