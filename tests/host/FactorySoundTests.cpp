#include "tests/host/HostStates.h"
#include "tests/host/HostedPlugin.h"

/** The factory sounds as each format's host loads them (the LV2 bundle's presets, the VST3 preset
    files): the same state as the preset file of the same name. */
class FactorySoundTest : public HostedPluginTest
{
};

TEST_P (FactorySoundTest, EachSoundLoadsAsItsPresetFile)
{
    const auto presetFiles = factorySoundsFolder().getChildFile ("presets").findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_FALSE (presetFiles.isEmpty()) << factorySoundsFolder().getFullPathName();

    for (const auto& presetFile : presetFiles)
    {
        const auto name = presetFile.getFileNameWithoutExtension();
        SCOPED_TRACE (name);

        juce::MemoryBlock preset;
        ASSERT_TRUE (presetFile.loadFileAsData (preset));
        const auto values = ProcessorBlob::values (preset);
        ASSERT_EQ (values.size(), expectedParameters.size());

        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (format.loadFactorySound (*plugin, name));

        // A block, in which an LV2 plug-in tells the host its new values.
        plugin->prepareToPlay (48000.0, 512);
        render (*plugin, 512, { 512 });

        for (const auto& parameter : expectedParameters)
        {
            auto* hosted = findParameter (*plugin, parameter.name);
            ASSERT_NE (hosted, nullptr);
            EXPECT_NEAR (realValue (*hosted), values.at (parameter.id), 1.0e-4 * (parameter.maximum - parameter.minimum)) << parameter.id;
        }

        // The plug-in now saves exactly the preset file's bytes: nothing of the state was lost.
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        EXPECT_EQ (format.processorBlobFromHostState (saved), preset);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, FactorySoundTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);
