#include "PluginFormats.h"
#include "HostStates.h"

juce::File builtLv2Bundle()
{
    return juce::File (VELMORA_LV2_BINARY_DIR);
}

namespace
{
    juce::File vst3Binary()   { return juce::File (VELMORA_VST3_BINARY_DIR).getChildFile (VELMORA_VST3_BINARY_NAME); }
    juce::File lv2Binary()    { return builtLv2Bundle().getChildFile (VELMORA_LV2_BINARY_NAME); }

    // The binary sits in <bundle>/Contents/<architecture>/.
    juce::String vst3Identifier()   { return vst3Binary().getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName(); }
    juce::String lv2Identifier()    { return "http://velmora.invalid/synth"; }

    // The VST3 wrapper numbers each parameter with the 31-bit hash of its string ID.
    juce::String vst3ParameterId (const juce::String& processorId)
    {
        return juce::String ((juce::uint32) processorId.hashCode() & 0x7fffffffu);
    }

    // The LV2 host names each parameter after the URI that the plug-in's data file gives it.
    juce::String lv2ParameterId (const juce::String& processorId)
    {
        return "des:" + lv2Identifier() + ":" + processorId;
    }

    std::unique_ptr<juce::AudioPluginFormat> createVst3()   { return std::make_unique<juce::VST3PluginFormat>(); }
    std::unique_ptr<juce::AudioPluginFormat> createLv2()    { return std::make_unique<juce::LV2PluginFormat>(); }
}

const std::vector<FormatUnderTest>& formatsUnderTest()
{
    // LV2 ports are fixed in the bundle's data file (two outputs), so its host offers no mono, and
    // it lists the parameters sorted by their URIs.
    static const std::vector<FormatUnderTest> formats {
        { "VST3", createVst3, vst3Identifier, vst3Binary, "GetPluginFactory", vst3ParameterId, true, true,
          Vst3State::processorBlob, Vst3State::withProcessorBlob },
        { "LV2", createLv2, lv2Identifier, lv2Binary, "lv2_descriptor", lv2ParameterId, false, false,
          Lv2State::processorBlob, Lv2State::withProcessorBlob },
    };

    return formats;
}

std::string formatTestName (const ::testing::TestParamInfo<FormatUnderTest>& info)
{
    return info.param.name;
}
