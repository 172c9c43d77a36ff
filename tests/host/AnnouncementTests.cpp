#include "tests/host/HostStates.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/HeardValues.h"

namespace
{
    const FormatUnderTest* formatNamed (const juce::String& name)
    {
        for (const auto& format : formatsUnderTest())
            if (name == format.name)
                return &format;

        return nullptr;
    }

    // Values on the parameters' 0.01 grid, away from every default.
    const ParameterValues heldValues {
        { "gain", -12.5 }, { "time", 0.37 }, { "color", 4.2 }, { "space", 0.6 }, { "age", 0.33 },
    };

    ParameterValues defaultValues()
    {
        ParameterValues values;

        for (const auto& parameter : expectedParameters)
            values[parameter.id] = parameter.defaultValue;

        return values;
    }

    /** Sets every parameter through the host, and runs a block, which hands them over. */
    void holdValues (juce::AudioPluginInstance& plugin, const ParameterValues& values)
    {
        for (const auto& expected : expectedParameters)
            if (auto* parameter = findParameter (plugin, expected.name))
                setRealValue (*parameter, (float) values.at (expected.id));

        render (plugin, 512, { 512 });
    }

    /** A state as this format's host saves it, holding `values`. */
    juce::MemoryBlock hostState (juce::AudioPluginInstance& plugin, const FormatUnderTest& format, const ParameterValues& values)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        return format.replaceProcessorBlob (saved, ProcessorBlob::make (values));
    }

    void expectAllTold (juce::AudioPluginInstance& plugin, const HeardValues& heard, const ParameterValues& expected)
    {
        for (const auto& parameter : expectedParameters)
        {
            SCOPED_TRACE (parameter.id);
            auto* hosted = findParameter (plugin, parameter.name);
            ASSERT_NE (hosted, nullptr);
            const auto told = heard.values.find (hosted->getParameterIndex());
            ASSERT_NE (told, heard.values.end()) << "the host was not told this parameter's value";
            EXPECT_NEAR (hosted->getText (told->second, 100).getFloatValue(), expected.at (parameter.id), 1.0e-4 * (parameter.maximum - parameter.minimum));
        }
    }
}

/** An LV2 host learns every value from the plug-in itself: the framework's LV2 wrapper answers
    no request for them and sends only values that change. (That a VST3 host is told nothing is
    the processor's to show, in the unit tests: the framework's VST3 host never reports values
    that its plug-in sends.) */
class Lv2ValueAnnouncementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        format = formatNamed ("LV2");

        if (format == nullptr)
            GTEST_SKIP() << "no LV2 in this build";
    }

    const FormatUnderTest* format = nullptr;
};

TEST_F (Lv2ValueAnnouncementTest, ANewInstanceTellsItsStartingValues)
{
    auto plugin = PluginLoader (*format).load();
    ASSERT_NE (plugin, nullptr);
    const HeardValues heard (*plugin);

    render (*plugin, 512, { 512 });
    expectAllTold (*plugin, heard, defaultValues());
}

TEST_F (Lv2ValueAnnouncementTest, ARestoredStateIsToldWhole)
{
    // The state holds the values that the instance has, or some of them: a host hears all five
    // either way, the unchanged ones included.
    const struct
    {
        const char* name;
        ParameterValues restored;
    } rows[] {
        { "the values held", heldValues },
        { "partly other values", { { "gain", -12.5 }, { "time", 0.37 }, { "color", 9.0 }, { "space", 0.0 }, { "age", 0.8 } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto plugin = PluginLoader (*format).load();
        ASSERT_NE (plugin, nullptr);
        holdValues (*plugin, heldValues);
        const auto state = hostState (*plugin, *format, row.restored);
        ASSERT_GT (state.getSize(), 0u);

        const HeardValues heard (*plugin);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        render (*plugin, 512, { 512 });
        expectAllTold (*plugin, heard, row.restored);
    }
}
