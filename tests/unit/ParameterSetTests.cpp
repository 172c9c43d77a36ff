#include "support/Rendering.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    struct ParameterRow
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
    };

    const ParameterRow expectedParameters[] = {
        { "gain",  "Output Gain", -70.0f, 12.0f, 0.0f },
        { "time",  "Time",         0.01f,  1.0f, 0.01f },
        { "color", "Color",        1.0f,  20.0f, 1.0f },
        { "space", "Space",        0.0f,   1.0f, 0.0f },
        { "age",   "Age",          0.01f,  1.0f, 0.01f },
    };
}

TEST (ParameterSet, FiveParametersInOrderWithTheirRangesAndDefaults)
{
    VelmoraAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 5);

    for (int i = 0; i < 5; ++i)
    {
        const auto& row = expectedParameters[i];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_FLOAT_EQ (p->range.start, row.minimum);
        EXPECT_FLOAT_EQ (p->range.end, row.maximum);
        EXPECT_FLOAT_EQ (p->range.interval, 0.01f);
        EXPECT_FLOAT_EQ (p->range.skew, 1.0f);
        EXPECT_FLOAT_EQ (p->get(), row.defaultValue);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), row.defaultValue);
        EXPECT_TRUE (p->getLabel().isEmpty());
    }
}

TEST (ParameterSet, ValuesAreClampedAndSnappedToTheGrid)
{
    struct Row { const char* id; float requested; float expected; };
    const Row rows[] = {
        { "time", 0.123f, 0.12f },
        { "gain", 20.0f, 12.0f },
        { "gain", -90.0f, -70.0f },
        { "color", 0.5f, 1.0f },
        { "space", 0.456f, 0.46f },
        { "age", 7.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.requested));
        VelmoraAudioProcessor processor;
        setParameter (processor, row.id, row.requested);
        EXPECT_NEAR (parameterValue (processor, row.id), row.expected, 1e-6f);
    }
}

TEST (ParameterSet, TimeListenerReceivesTheSnappedValue)
{
    VelmoraAudioProcessor processor;
    setParameter (processor, "time", 0.123f);

    const auto expected = EnvelopeTimes::fromTime (0.12f);
    const auto actual = processor.getEnvelopeTimes();
    EXPECT_FLOAT_EQ (actual.attack, expected.attack);
    EXPECT_FLOAT_EQ (actual.decay, 0.36f);
}

TEST (ParameterSet, TreeHoldsOneParamChildPerParameterSortedById)
{
    VelmoraAudioProcessor processor;
    const auto state = processor.apvts.copyState();
    EXPECT_EQ (state.getType().toString(), "APVTS");
    ASSERT_EQ (state.getNumChildren(), 5);

    const char* order[] = { "age", "color", "gain", "space", "time" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (state.getChild (i).getType().toString(), "PARAM");
        EXPECT_EQ (state.getChild (i)["id"].toString(), order[i]);
    }
}
