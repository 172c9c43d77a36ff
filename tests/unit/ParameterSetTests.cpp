/*
 * Checks the parameters as a host, the state tree and the sound see them: their layout, how
 * requested values are limited and rounded, and how they are stored. The tests that change a value
 * do so on a new processor for each case, so no case inherits a value from another. Values are set
 * in the parameter's own units, except where the non-finite test writes the normalised value
 * itself.
 */
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "tests/support/ExpectedParameters.h"
#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterSet, FiveParametersInOrderWithTheirRangesAndDefaults)
{
    VelmoraAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 5);

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_FLOAT_EQ (p->range.start, row.minimum);
        EXPECT_FLOAT_EQ (p->range.end, row.maximum);
        EXPECT_FLOAT_EQ (p->range.interval, 0.01f);
        EXPECT_FLOAT_EQ (p->range.skew, 1.0f);
        EXPECT_FLOAT_EQ (p->get(), row.defaultValue);
        // The default is held normalised, so it is mapped back through the range before comparing.
        // The call goes through the base class, where getDefaultValue is public.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), row.defaultValue);
        EXPECT_TRUE (p->getLabel().isEmpty());
    }
}

TEST (ParameterSet, ValuesAreClampedAndSnappedToTheGrid)
{
    struct Row
    {
        const char* id;
        float requested;
        float expected;
    };
    // Both limits and rounding are covered: 0.123 goes down to 0.12 and 0.456 up to 0.46 on the
    // 0.01 grid, while gain 20 stops at 12 and color 0.5 is raised to 1.
    const Row rows[] = {
        { "time", 0.123f, 0.12f }, { "gain", 20.0f, 12.0f },   { "gain", -90.0f, -70.0f },
        { "color", 0.5f, 1.0f },   { "space", 0.456f, 0.46f }, { "age", 7.0f, 1.0f },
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
    // The voices sound exactly as with 0.12, and not as with the next step of the grid.
    const auto renderAtTime = [] (float time)
    {
        VelmoraAudioProcessor processor;
        // Set before prepareToPlay, so the whole render uses this time. The note is held for 12000
        // samples and its release fills the other 12000.
        setParameter (processor, "time", time);
        processor.prepareToPlay (48000.0, 512);
        return render (processor, 24000, 512, { noteOn (0, 69), noteOff (12000, 69) });
    };

    const auto snapped = renderAtTime (0.123f);
    const auto onGrid = renderAtTime (0.12f);
    const auto nextStep = renderAtTime (0.13f);

    for (int i = 0; i < snapped.getNumSamples(); ++i)
        ASSERT_EQ (snapped.getSample (0, i), onGrid.getSample (0, i)) << i;

    // Without this, a time setting that had no effect on the sound would pass the exact comparison
    // above.
    EXPECT_GT (std::abs (rms (snapped, 0, 0, 24000) - rms (nextStep, 0, 0, 24000)), 1e-3);
}

TEST (ParameterSet, ANumberThatIsNotFiniteLeavesTheValueAsItWas)
{
    // A host sets the normalised value directly; the tree and a knob go through setValueNotifyingHost.
    const float notFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (const auto& row : parameterTable)
    {
        for (const auto value : notFinite)
        {
            for (const bool direct : { true, false })
            {
                SCOPED_TRACE (juce::String (row.id) + " " + juce::String (value) + (direct ? " set directly" : " with notification"));
                VelmoraAudioProcessor processor;
                // A quarter of the way up, for example -49.5 for gain between -70 and 12. Being
                // away from both ends, it shows up an infinity that is clamped to a limit instead
                // of ignored.
                setParameter (processor, row.id, row.minimum + 0.25f * (row.maximum - row.minimum));
                const auto before = parameterValue (processor, row.id);

                auto* parameter = processor.apvts.getParameter (row.id);
                const auto normalised = parameter->getValue();

                if (direct)
                    static_cast<juce::AudioProcessorParameter*> (parameter)->setValue (value);
                else
                    parameter->setValueNotifyingHost (value);

                // Exact equality also catches a stored NaN, which would not equal the earlier
                // value.
                EXPECT_EQ (parameter->getValue(), normalised);
                EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (parameter)->get(), parameterValue (processor, row.id));
                EXPECT_EQ (parameterValue (processor, row.id), before);
            }
        }
    }
}

TEST (ParameterSet, TreeHoldsOneParamChildPerParameterSortedById)
{
    VelmoraAudioProcessor processor;
    const auto state = processor.apvts.copyState();
    EXPECT_EQ (state.getType().toString(), "APVTS");
    ASSERT_EQ (state.getNumChildren(), 5);

    // Children are read by index, so the same five ids in another order would fail.
    const char* order[] = { "age", "color", "gain", "space", "time" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (state.getChild (i).getType().toString(), "PARAM");
        EXPECT_EQ (state.getChild (i)["id"].toString(), order[i]);
    }
}
