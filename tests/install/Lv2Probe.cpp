// Loads an installed LV2 plug-in through the framework's LV2 hosting, as a host finds it in the
// folders it is given, plays one note through it and prints where its binary was loaded from
// and how loud the note was; then loads each of the bundle's presets (the host's programs) and
// prints the parameter values that the host shows after it.
// Usage: velmora_lv2_probe <lv2-folder> <plugin-uri>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>

static int fail (const juce::String& message)
{
    std::cerr << "velmora_lv2_probe: " << message << std::endl;
    return 1;
}

/** The file of the loaded shared object whose name is `fileName`, from the process's memory map. */
static juce::String loadedFile (const juce::String& fileName)
{
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/maps").loadFileAsString()))
    {
        const auto path = line.fromFirstOccurrenceOf ("/", true, false).trim();

        if (path.endsWith ("/" + fileName))
            return path;
    }

    return {};
}

int main (int argc, char* argv[])
{
    if (argc != 3)
        return fail ("usage: velmora_lv2_probe <lv2-folder> <plugin-uri>");

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::String folder (argv[1]), uri (argv[2]);

    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (folder), true, false);

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, uri);

    if (types.isEmpty())
        return fail ("no plug-in " + uri + " in " + folder);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        return fail ("cannot load " + uri + ": " + error);

    instance->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (1, instance->getTotalNumOutputChannels()), blockSize);
    float peak = 0.0f;

    for (int block = 0; block < 20; ++block)
    {
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);

        buffer.clear();
        instance->processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
    }

    std::cout << "name: " << instance->getName() << "\n"
              << "binary: " << loadedFile ("libVelmora.so") << "\n"
              << "peak: " << peak << "\n";

    // A block after loading a preset carries the values that the plug-in tells the host.
    for (int program = 0; program < instance->getNumPrograms(); ++program)
    {
        instance->setCurrentProgram (program);
        juce::MidiBuffer noMidi;
        instance->processBlock (buffer, noMidi);
        std::cout << "program: " << instance->getProgramName (program);

        for (auto* parameter : instance->getParameters())
            std::cout << " | " << parameter->getName (100) << " = " << parameter->getText (parameter->getValue(), 100);

        std::cout << "\n";
    }

    instance->releaseResources();
    std::cout << std::flush;
    return 0;
}
