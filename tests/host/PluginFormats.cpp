#include "tests/host/PluginFormats.h"
#include "tests/host/HostStates.h"

#ifdef VELMORA_LV2_BINARY_DIR
juce::File builtLv2Bundle()
{
    return juce::File (VELMORA_LV2_BINARY_DIR);
}
#endif

juce::File factorySoundsFolder()
{
    return juce::File (VELMORA_FACTORY_SOUNDS_DIR);
}

namespace
{
    juce::File vst3Binary()
    {
        return juce::File (VELMORA_VST3_BINARY_DIR).getChildFile (VELMORA_VST3_BINARY_NAME);
    }

    // The binary sits in <bundle>/Contents/<architecture>/. The framework's host takes the bundle
    // on Linux and the binary inside it on Windows.
    juce::String vst3Identifier()
    {
        const auto bundle = vst3Binary().getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
        return juce::VST3PluginFormat().fileMightContainThisPluginType (bundle) ? bundle : vst3Binary().getFullPathName();
    }

    // The VST3 wrapper numbers each parameter with the 31-bit hash of its string ID.
    juce::String vst3ParameterId (const juce::String& processorId)
    {
        return juce::String ((juce::uint32) processorId.hashCode() & 0x7fffffffu);
    }

    std::unique_ptr<juce::AudioPluginFormat> createVst3()
    {
        return std::make_unique<juce::VST3PluginFormat>();
    }

    // The framework's VST3 host reads a preset file with the SDK's reader, which takes it only
    // for the class ID of the plug-in's component.
    bool loadVst3Preset (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        struct PresetLoader : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }

            juce::MemoryBlock preset;
            bool loaded = false;
        } loader;

        if (! factorySoundsFolder().getChildFile ("vst3").getChildFile (name + ".vstpreset").loadFileAsData (loader.preset))
            return false;

        plugin.getExtensions (loader);
        return loader.loaded;
    }

#ifdef VELMORA_LV2_BINARY_DIR
    juce::File lv2Binary()
    {
        return builtLv2Bundle().getChildFile (VELMORA_LV2_BINARY_NAME);
    }
    juce::String lv2Identifier()
    {
        return "http://velmora.invalid/synth";
    }

    // The LV2 host names each parameter after the URI that the plug-in's data file gives it.
    juce::String lv2ParameterId (const juce::String& processorId)
    {
        return "des:" + lv2Identifier() + ":" + processorId;
    }

    std::unique_ptr<juce::AudioPluginFormat> createLv2()
    {
        return std::make_unique<juce::LV2PluginFormat>();
    }

    bool loadLv2Preset (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (int program = 0; program < plugin.getNumPrograms(); ++program)
        {
            if (plugin.getProgramName (program) == name)
            {
                plugin.setCurrentProgram (program);
                return true;
            }
        }

        return false;
    }
#endif
}

const std::vector<FormatUnderTest>& formatsUnderTest()
{
    // LV2 ports are fixed in the bundle's data file (two outputs), so its host offers no mono, and
    // it lists the parameters sorted by their URIs. LV2 is built where the build can run the
    // plug-in to write those data files.
    static const std::vector<FormatUnderTest> formats {
        { "VST3", createVst3, vst3Identifier, vst3Binary, "GetPluginFactory", vst3ParameterId, true, true, Vst3State::processorBlob,
          Vst3State::withProcessorBlob, loadVst3Preset },
#ifdef VELMORA_LV2_BINARY_DIR
        { "LV2", createLv2, lv2Identifier, lv2Binary, "lv2_descriptor", lv2ParameterId, false, false, Lv2State::processorBlob, Lv2State::withProcessorBlob,
          loadLv2Preset },
#endif
    };

    return formats;
}

std::string formatTestName (const ::testing::TestParamInfo<FormatUnderTest>& info)
{
    return info.param.name;
}
