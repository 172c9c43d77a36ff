/*
 * Loads the built plug-in through a host, once per format under test, and compares what the host
 * is told with fixed expectations. One test scans the binary for its description without creating
 * an instance, and the others each load a fresh instance and query it. The parameter test walks
 * the host's parameters and the expected table in step, so both must have the same order.
 */
#include "tests/host/HostedPlugin.h"

/** What a host learns about the plug-in before it plays: the description, buses and parameters. */
class PluginDescriptionTest : public HostedPluginTest
{
};

TEST_P (PluginDescriptionTest, IsFoundAsAnInstrumentWithTwoOutputs)
{
    const auto types = findTypes();
    // Must stop the test on failure, because the first entry is dereferenced next.
    ASSERT_EQ (types.size(), 1);

    const auto& description = *types.getFirst();
    EXPECT_EQ (description.name, "Velmora");
    EXPECT_EQ (description.pluginFormatName, format.name);
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_P (PluginDescriptionTest, HasOneStereoOutputBusAndTakesMidiIn)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Velmora");
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_P (PluginDescriptionTest, AcceptsTheOutputLayoutsItsFormatCanCarry)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const struct
    {
        juce::AudioChannelSet layout;
        bool accepted;
    } rows[] {
        { juce::AudioChannelSet::mono(), format.canUseMonoOutput },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.layout.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (row.layout);
        // This only asks about the layout and does not apply it, so the rows cannot affect one
        // another. The input buses stay empty to match the plug-in, since a layout with a
        // different bus count is refused whatever its channels.
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), row.accepted);
    }
}

TEST_P (PluginDescriptionTest, ShowsTheFiveParametersWithTheirIdsRangesAndDefaults)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = processorParameters (*plugin);
    // Equal sizes make it safe to index both lists with the same counter below.
    ASSERT_EQ (parameters.size(), expectedParameters.size());

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto& parameter = *parameters[i];
        SCOPED_TRACE (expected.id);

        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), format.hostParameterId (expected.id));

        if (format.keepsParameterOrder && i > 0)
        {
            // Compares neighbours rather than absolute indices, so parameters that come before the
            // first one do not matter.
            EXPECT_EQ (parameter.getParameterIndex(), parameters[i - 1]->getParameterIndex() + 1);
        }

        // The range, as the plug-in converts between its own text and the normalised value.
        const auto tolerance = 1.0e-4f * (expected.maximum - expected.minimum);
        EXPECT_NEAR (parameter.getText (0.0f, 100).getFloatValue(), expected.minimum, tolerance);
        EXPECT_NEAR (parameter.getText (1.0f, 100).getFloatValue(), expected.maximum, tolerance);
        EXPECT_NEAR (parameter.getValueForText (juce::String (expected.minimum)), 0.0f, 1.0e-4f);
        EXPECT_NEAR (parameter.getValueForText (juce::String (expected.maximum)), 1.0f, 1.0e-4f);
        // The ends alone would also pass with a skewed range; the midpoint lands near 0.5 only if
        // the mapping is linear. For a range of 0 to 10, the text for 5 must give 0.49 to 0.51.
        EXPECT_NEAR (parameter.getValueForText (juce::String ((expected.minimum + expected.maximum) / 2.0f)), 0.5f, 0.01f);

        EXPECT_NEAR (parameter.getText (parameter.getDefaultValue(), 100).getFloatValue(), expected.defaultValue, tolerance);
        // Holds because nothing has set a value or restored a state since loading.
        EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue());
        EXPECT_TRUE (parameter.isAutomatable());
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginDescriptionTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);
