#include "tests/host/HostStates.h"
#include "tests/host/HostedPlugin.h"

namespace
{
    // Values on the parameters' 0.01 grid, away from every default.
    const ParameterValues storedValues {
        { "gain", -12.5 }, { "time", 0.37 }, { "color", 4.2 }, { "space", 0.6 }, { "age", 0.33 },
    };

    void setAll (juce::AudioProcessor& plugin, const ParameterValues& values)
    {
        for (const auto& expected : expectedParameters)
            if (auto* parameter = findParameter (plugin, expected.name))
                setRealValue (*parameter, (float) values.at (expected.id));
    }

    /** Runs a block, as a DAW does all the time; hosts hand parameter changes over with the audio. */
    void runABlock (juce::AudioProcessor& plugin)
    {
        plugin.prepareToPlay (48000.0, 512);
        render (plugin, 512, { 512 });
    }

    /** Compares what the host shows and what the processor itself saves with `expected`. */
    void expectValues (juce::AudioPluginInstance& plugin, const FormatUnderTest& format, const ParameterValues& expected)
    {
        for (const auto& parameter : expectedParameters)
        {
            SCOPED_TRACE (parameter.id);
            const auto tolerance = 1.0e-4 * (parameter.maximum - parameter.minimum);
            auto* hosted = findParameter (plugin, parameter.name);
            ASSERT_NE (hosted, nullptr);
            EXPECT_NEAR (realValue (*hosted), expected.at (parameter.id), tolerance);
        }

        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        const auto values = ProcessorBlob::values (format.processorBlobFromHostState (saved));

        for (const auto& [id, value] : expected)
        {
            SCOPED_TRACE (id);
            ASSERT_EQ (values.count (id), 1u);
            EXPECT_NEAR (values.at (id), value, 1.0e-4);
        }
    }
}

/** Saving and restoring the plug-in's state through a host. */
class PluginStateTest : public HostedPluginTest
{
};

TEST_P (PluginStateTest, RestoresASavedStateIntoAFreshInstance)
{
    juce::MemoryBlock saved;

    {
        auto original = load();
        ASSERT_NE (original, nullptr);
        setAll (*original, storedValues);
        runABlock (*original);
        original->getStateInformation (saved);
    }

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    runABlock (*restored);
    expectValues (*restored, format, storedValues);
}

TEST_P (PluginStateTest, HostStateCarriesTheProcessorsOwnBlob)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    setAll (*plugin, storedValues);
    runABlock (*plugin);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto blob = format.processorBlobFromHostState (saved);

    const auto values = ProcessorBlob::values (blob);
    ASSERT_EQ (values.size(), storedValues.size());

    for (const auto& [id, value] : storedValues)
        EXPECT_NEAR (values.at (id), value, 1.0e-4) << id;
}

TEST_P (PluginStateTest, RestoresTheStandalonesSettingsBlob)
{
    // The standalone keeps the raw blob, base64-encoded, as "filterState"; decoded, it goes into
    // the plug-in's state as this format carries it.
    const ParameterValues standaloneValues {
        { "gain", -3.0 }, { "time", 0.8 }, { "color", 12.0 }, { "space", 0.25 }, { "age", 0.5 },
    };
    const auto filterState = ProcessorBlob::make (standaloneValues).toBase64Encoding();

    juce::MemoryBlock decoded;
    ASSERT_TRUE (decoded.fromBase64Encoding (filterState));

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    const auto converted = format.replaceProcessorBlob (saved, decoded);
    ASSERT_GT (converted.getSize(), 0u);
    plugin->setStateInformation (converted.getData(), (int) converted.getSize());
    runABlock (*plugin);
    expectValues (*plugin, format, standaloneValues);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginStateTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);

// A state saved by one format's host restores in the other's once its processor blob is moved
// across: the hosts' own wrappings (binary XML for VST3, Turtle for LV2) are not interchangeable.
TEST (CrossFormatState, ProcessorBlobMovesBetweenFormats)
{
    const auto& formats = formatsUnderTest();

    for (const auto& from : formats)
    {
        for (const auto& to : formats)
        {
            if (&from == &to)
                continue;

            SCOPED_TRACE (juce::String (from.name) + " to " + to.name);
            const PluginLoader source (from), target (to);

            auto original = source.load();
            ASSERT_NE (original, nullptr);
            setAll (*original, storedValues);
            runABlock (*original);
            juce::MemoryBlock saved;
            original->getStateInformation (saved);

            auto restored = target.load();
            ASSERT_NE (restored, nullptr);
            juce::MemoryBlock fresh;
            restored->getStateInformation (fresh);

            const auto converted = to.replaceProcessorBlob (fresh, from.processorBlobFromHostState (saved));
            ASSERT_GT (converted.getSize(), 0u);
            restored->setStateInformation (converted.getData(), (int) converted.getSize());
            runABlock (*restored);
            expectValues (*restored, to, storedValues);
        }
    }
}

// A host session whose saved state text is damaged: the framework's LV2 wrapper would allocate
// whatever size the text names (a negative one aborted the host). The host keeps running and
// the synth keeps the state it had.
TEST (Lv2DamagedState, IsRefusedAndTheSynthKeepsItsState)
{
    const auto& formats = formatsUnderTest();
    const auto lv2 = std::find_if (formats.begin(), formats.end(), [] (const auto& f) { return juce::String (f.name) == "LV2"; });

    if (lv2 == formats.end())
        GTEST_SKIP() << "no LV2 plug-in is built on this platform";

    const PluginLoader loader (*lv2);
    auto plugin = loader.load();
    ASSERT_NE (plugin, nullptr);
    setAll (*plugin, storedValues);
    runABlock (*plugin);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    const struct
    {
        const char* name;
        juce::String text;
    } rows[] = {
        { "negative size", "-1.AB" },
        { "size beyond 32 bits", "4294967296.AB" },
        { "huge size", "2000000000.AB" },
        { "size of the largest file", "16777216.AB" },
        { "size and text differ", "5.AB" },
        { "characters not in the set", "3.@@@@" },
        { "no size", ".AAAA" },
        { "empty", "" },
        { "well formed, not a state", juce::MemoryBlock ("not a state", 11).toBase64Encoding() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto damaged = Lv2State::withStateText (saved, row.text);
        ASSERT_GT (damaged.getSize(), 0u);
        plugin->setStateInformation (damaged.getData(), (int) damaged.getSize());
        runABlock (*plugin);
        expectValues (*plugin, *lv2, storedValues);
    }
}

// Space's reverb takes its settings when the audio restarts: when the processor is prepared. The
// VST3 wrapper prepares it whenever the host activates the plug-in; the LV2 wrapper only when it
// makes the instance, before any state is restored, so the LV2 entry point prepares it on each
// activation too (plugin/Lv2EntryPoint.cpp). After a restart, a restored state plays alike in
// both formats, reverb and all.
TEST (CrossFormatState, AfterAnAudioRestartBothFormatsPlayARestoredStateAlike)
{
    const auto& formats = formatsUnderTest();

    if (formats.size() < 2)
        GTEST_SKIP() << "one plug-in format is built on this platform";

    // A reverb and an echo, and no noise (Age at its minimum), so that the samples can agree.
    const auto blob = ProcessorBlob::make ({ { "gain", -3.0 }, { "time", 0.1 }, { "color", 2.0 }, { "space", 0.45 }, { "age", 0.01 } });
    std::vector<juce::AudioBuffer<float>> outputs;

    for (const auto& format : formats)
    {
        SCOPED_TRACE (format.name);
        const PluginLoader loader (format);
        auto plugin = loader.load();
        ASSERT_NE (plugin, nullptr);
        runABlock (*plugin);

        juce::MemoryBlock fresh;
        plugin->getStateInformation (fresh);
        const auto state = format.replaceProcessorBlob (fresh, blob);
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        plugin->releaseResources();
        plugin->prepareToPlay (48000.0, 512);
        outputs.push_back (render (*plugin, 48000, 512, { noteOn (0, 60), noteOff (12000, 60) }));
    }

    const auto& first = outputs.front();

    for (size_t f = 1; f < outputs.size(); ++f)
        for (int c = 0; c < first.getNumChannels(); ++c)
            for (int i = 0; i < first.getNumSamples(); ++i)
                ASSERT_NEAR (outputs[f].getSample (c, i), first.getSample (c, i), 1.0e-6f)
                    << formats[f].name << " against " << formats.front().name << ", channel " << c << ", sample " << i;
}
