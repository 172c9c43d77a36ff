// The VST3 plug-in's state door, reached as a host reaches it: through the framework's VST3
// hosting (a saved session and a preset file) and through the component's own setState. A
// component state whose framing is not what the plug-in writes, or whose blob the synth refuses,
// never reaches the framework's reader: the host keeps running, the synth keeps its state and the
// host is told.

#include "tests/host/HostStates.h"
#include "tests/host/HostedPlugin.h"
#include "tools/sounds/Vst3PresetFile.h"
#include "tests/support/StateBlobs.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
    const ParameterValues storedValues {
        { "gain", -12.5 }, { "time", 0.37 }, { "color", 4.2 }, { "space", 0.6 }, { "age", 0.33 },
    };

    const FormatUnderTest& vst3()
    {
        for (const auto& format : formatsUnderTest())
            if (juce::String (format.name) == "VST3")
                return format;

        throw std::runtime_error ("no VST3 format under test");
    }

    void setAll (juce::AudioProcessor& plugin, const ParameterValues& values)
    {
        for (const auto& expected : expectedParameters)
            if (auto* parameter = findParameter (plugin, expected.name))
                setRealValue (*parameter, (float) values.at (expected.id));
    }

    /** Whether the processor's own saved state holds `expected`. */
    void expectValues (juce::AudioPluginInstance& plugin, const ParameterValues& expected)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        const auto values = ProcessorBlob::values (Vst3State::processorBlob (saved));

        for (const auto& [id, value] : expected)
        {
            ASSERT_EQ (values.count (id), 1u) << id;
            EXPECT_NEAR (values.at (id), value, 1.0e-4) << id;
        }
    }

    /** The component state with the wrapper's size field set to `size`. */
    juce::MemoryBlock withWrapperDataSize (juce::MemoryBlock state, juce::uint64 size)
    {
        constexpr size_t marker = 15;   // "JUCEPrivateData"
        auto* field = static_cast<char*> (state.getData()) + state.getSize() - marker - 8;
        for (int i = 0; i < 8; ++i)
            field[i] = (char) ((size >> (8 * i)) & 0xff);
        return state;
    }

    juce::uint64 wrapperDataSize (const juce::MemoryBlock& state)
    {
        return (juce::uint64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (state.getData()) + state.getSize() - 15 - 8);
    }

    /** The damaged component states of a saved one, by name. */
    std::vector<std::pair<std::string, juce::MemoryBlock>> damagedForms (const juce::MemoryBlock& state)
    {
        return {
            { "size 2^63-16", withWrapperDataSize (state, 0x7ffffffffffffff0ull) },
            { "size 1 MiB", withWrapperDataSize (state, 1u << 20) },
            { "size 64 beyond the data", withWrapperDataSize (state, wrapperDataSize (state) + 64) },
            { "size 0", withWrapperDataSize (state, 0) },
            { "truncated stream", juce::MemoryBlock (state.getData(), state.getSize() / 2) },
            { "a blob the synth refuses", StateBlobs::around ("<?xml version=\"1.0\"?> <ANOTHER/>") },
        };
    }

    /** A stream of bytes as a host hands it over: the SDK's own. */
    Steinberg::IPtr<Steinberg::IBStream> streamOf (const juce::MemoryBlock& bytes)
    {
        return Steinberg::owned (new Steinberg::MemoryStream (const_cast<void*> (bytes.getData()), (Steinberg::TSize) bytes.getSize()));
    }

    /** The host's view of the plug-in's component and its preset loading. */
    struct ComponentAccess : public juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
            presetLoaded = preset.isEmpty() ? false : client.setPreset (preset);
        }

        Steinberg::Vst::IComponent* component = nullptr;
        juce::MemoryBlock preset;
        bool presetLoaded = false;
    };

    /** A preset file of the plug-in around a component state, as another tool may write one. */
    juce::MemoryBlock presetAround (const juce::MemoryBlock& componentState)
    {
        juce::MemoryBlock factoryPreset;

        if (! factorySoundsFolder().getChildFile ("vst3").findChildFiles (juce::File::findFiles, false, "*.vstpreset")[0].loadFileAsData (factoryPreset))
            return {};

        const auto classId = juce::String::fromUTF8 (static_cast<const char*> (factoryPreset.getData()) + 8, 32);
        return Vst3PresetFile::make (classId, componentState);
    }
}

TEST (Vst3StateDoor, DamagedComponentStatesChangeNothingAndAreRefused)
{
    const PluginLoader loader (vst3());
    auto plugin = loader.load();
    ASSERT_NE (plugin, nullptr);
    setAll (*plugin, storedValues);
    plugin->prepareToPlay (48000.0, 512);
    render (*plugin, 512, { 512 });

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto state = Vst3State::componentState (saved);
    ASSERT_GT (wrapperDataSize (state), 0u) << "the wrapper wrote no data of its own";

    for (const auto& [name, damaged] : damagedForms (state))
    {
        SCOPED_TRACE (name);

        // A session the host opens.
        const auto session = Vst3State::withComponentState (saved, damaged);
        plugin->setStateInformation (session.getData(), (int) session.getSize());
        expectValues (*plugin, storedValues);

        // A preset file.
        ComponentAccess preset;
        preset.preset = presetAround (damaged);
        ASSERT_FALSE (preset.preset.isEmpty());
        plugin->getExtensions (preset);
        EXPECT_FALSE (preset.presetLoaded);
        expectValues (*plugin, storedValues);

        // The component itself tells the host.
        ComponentAccess access;
        plugin->getExtensions (access);
        ASSERT_NE (access.component, nullptr);
        EXPECT_EQ (access.component->setState (streamOf (damaged)), Steinberg::kResultFalse);
        expectValues (*plugin, storedValues);
    }

    // The state as saved goes in, through each way.
    ComponentAccess access;
    plugin->getExtensions (access);
    EXPECT_EQ (access.component->setState (streamOf (state)), Steinberg::kResultOk);

    ComponentAccess preset;
    preset.preset = presetAround (state);
    plugin->getExtensions (preset);
    EXPECT_TRUE (preset.presetLoaded);
    expectValues (*plugin, storedValues);
}
