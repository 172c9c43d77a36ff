#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

/** The built LV2 bundle, which TemporaryHome installs where the LV2 host looks. */
juce::File builtLv2Bundle();

/** The factory sounds that the build wrote (tools/sounds): presets/<name>.xml, vst3/<name>.vstpreset. */
juce::File factorySoundsFolder();

/**
    One plug-in format under test: how a host finds the built plug-in, what this format shows of
    the processor, and how its host state wraps the processor's own state blob.
*/
struct FormatUnderTest
{
    const char* name;

    std::unique_ptr<juce::AudioPluginFormat> (*createFormat)();

    /** What findAllTypesForFile takes: the bundle's path for VST3, the plug-in's URI for LV2. */
    juce::String (*pluginIdentifier)();

    /** The shared object that the host loads, and the function through which it does. */
    juce::File (*binary)();
    const char* entryPoint;

    /** The ID that the host gives a parameter with this processor ID. */
    juce::String (*hostParameterId) (const juce::String& processorId);

    /** Whether the host lists the parameters in the processor's order. */
    bool keepsParameterOrder;

    /** Whether the host can give the output bus a mono layout. */
    bool canUseMonoOutput;

    /** The processor's own state blob inside a state that this format's host saved. */
    juce::MemoryBlock (*processorBlobFromHostState) (const juce::MemoryBlock& hostState);

    /** `savedState`, a state that this format's host saved, with its processor blob replaced. */
    juce::MemoryBlock (*replaceProcessorBlob) (const juce::MemoryBlock& savedState, const juce::MemoryBlock& processorBlob);

    /** Loads the factory sound of this name as the format's hosts offer it: the LV2 host's
        program (the bundle's preset) with that name, the VST3 preset file of the build. False
        when there is none or the host cannot load it. */
    bool (*loadFactorySound) (juce::AudioPluginInstance& plugin, const juce::String& name);
};

const std::vector<FormatUnderTest>& formatsUnderTest();

/** For INSTANTIATE_TEST_SUITE_P: names each case after its format. */
std::string formatTestName (const ::testing::TestParamInfo<FormatUnderTest>& info);

inline void PrintTo (const FormatUnderTest& format, std::ostream* out)
{
    *out << format.name;
}
