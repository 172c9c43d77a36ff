// Loads an installed LV2 plug-in through the framework's LV2 hosting, as a host finds it in the
// folders it is given, plays one note through it and prints where its binary was loaded from
// and how loud the note was; then loads each of the bundle's presets (the host's programs) and
// prints the parameter values that the host shows after it.
//
// Given a MIDI file, a length and a folder, it also plays the file through each preset, in an
// instance of its own that loads the preset before it starts, as a host does when it opens a
// session, and writes what it played, that many samples at 48 kHz in blocks of 512 as
// velmora-render plays by default, to <folder>/<preset name>.wav (32-bit float, stereo).
//
// Usage: velmora_lv2_probe <lv2-folder> <plugin-uri> [<midi-file> <samples> <folder>]

#include <juce_audio_formats/juce_audio_formats.h>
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

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The MIDI file's events with their times in samples at the probe's rate, tracks merged. */
static bool readEvents (const juce::File& file, juce::MidiMessageSequence& events)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (! in.openedOk() || ! midi.readFrom (in))
        return false;

    midi.convertTimestampTicksToSeconds();

    for (int track = 0; track < midi.getNumTracks(); ++track)
        events.addSequence (*midi.getTrack (track), 0.0);

    events.sort();

    for (auto* event : events)
        event->message.setTimeStamp (std::round (event->message.getTimeStamp() * sampleRate));

    return true;
}

/** Plays `events` through the preset named `name` in a new instance, and writes the output. */
static juce::String renderProgram (juce::AudioPluginFormat& format, const juce::PluginDescription& type, const juce::String& name,
                                   const juce::MidiMessageSequence& events, int numSamples, const juce::File& folder)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (type, sampleRate, blockSize, error);

    if (instance == nullptr)
        return "cannot load the plug-in: " + error;

    // Each instance lists the presets in an order of its own.
    int program = 0;

    while (program < instance->getNumPrograms() && instance->getProgramName (program) != name)
        ++program;

    if (program == instance->getNumPrograms())
        return "a new instance has no preset " + name;

    instance->setCurrentProgram (program);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> output (2, numSamples);
    juce::AudioBuffer<float> block (2, blockSize);
    int next = 0;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - start);
        juce::MidiBuffer midi;

        for (; next < events.getNumEvents() && events.getEventPointer (next)->message.getTimeStamp() < start + length; ++next)
        {
            const auto& message = events.getEventPointer (next)->message;

            if (! message.isMetaEvent())
                midi.addEvent (message, (int) message.getTimeStamp() - start);
        }

        block.clear();
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, length);
        instance->processBlock (part, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, part, channel, 0, length);
    }

    instance->releaseResources();

    const auto file = folder.getChildFile (name + ".wav");
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));

    if (writer == nullptr)
        return "cannot write " + file.getFullPathName();

    stream.release();   // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (output, 0, numSamples))
        return "cannot write " + file.getFullPathName();

    std::cout << "rendered: " << file.getFullPathName() << "\n";
    return {};
}

int main (int argc, char* argv[])
{
    if (argc != 3 && argc != 6)
        return fail ("usage: velmora_lv2_probe <lv2-folder> <plugin-uri> [<midi-file> <samples> <folder>]");

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::String folder (argv[1]), uri (argv[2]);

    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (folder), true, false);

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, uri);

    if (types.isEmpty())
        return fail ("no plug-in " + uri + " in " + folder);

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

    if (argc == 6)
    {
        juce::MidiMessageSequence events;
        const auto numSamples = juce::String (argv[4]).getIntValue();

        if (! readEvents (juce::File (argv[3]), events) || numSamples <= 0)
            return fail ("cannot read the MIDI file " + juce::String (argv[3]) + " or the length " + juce::String (argv[4]));

        for (int program = 0; program < instance->getNumPrograms(); ++program)
            if (const auto problem = renderProgram (format, *types[0], instance->getProgramName (program), events, numSamples, juce::File (argv[5]));
                problem.isNotEmpty())
                return fail (problem);
    }

    std::cout << std::flush;
    return 0;
}
