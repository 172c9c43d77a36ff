#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"
#include "support/HeardValues.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
    /** The processor as the given wrapper makes it. */
    std::unique_ptr<VelmoraAudioProcessor> createFor (juce::AudioProcessor::WrapperType wrapper)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        auto processor = std::make_unique<VelmoraAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }

    void expectAllHeard (const HeardValues& heard, const VelmoraAudioProcessor& processor)
    {
        ASSERT_EQ (heard.values.size(), parameterTable.size());

        for (const auto& row : parameterTable)
        {
            SCOPED_TRACE (row.id);
            auto* parameter = processor.apvts.getParameter (row.id);
            ASSERT_NE (parameter, nullptr);
            const auto told = heard.values.find (parameter->getParameterIndex());
            ASSERT_NE (told, heard.values.end()) << "this parameter's value was not heard";
            EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (told->second), parameter->convertFrom0to1 (parameter->getValue()));
        }
    }

    const struct
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
        bool tellsTheHost;
    } wrapperRows[] {
        { "LV2", juce::AudioProcessor::wrapperType_LV2, true },
        { "VST3", juce::AudioProcessor::wrapperType_VST3, false },
        { "standalone", juce::AudioProcessor::wrapperType_Standalone, false },
        { "no wrapper (the renderer)", juce::AudioProcessor::wrapperType_Undefined, false },
    };
}

// A new instance is prepared, and restores a state that changes no value: only in the LV2 wrapper
// do the listeners hear all five values each time. Anywhere else a value heard without a change
// would reach the host as the user's edit.
TEST (HostValueAnnouncement, OnlyTheLv2WrapperHearsEveryValueAfterPreparingAndRestoring)
{
    for (const auto& row : wrapperRows)
    {
        SCOPED_TRACE (row.name);
        auto processor = createFor (row.wrapper);
        processor->apvts.getParameter (ParameterIds::color)->setValueNotifyingHost (0.5f);

        {
            const HeardValues heard (*processor);
            processor->prepareToPlay (48000.0, 512);

            if (row.tellsTheHost)
                expectAllHeard (heard, *processor);
            else
                EXPECT_EQ (heard.count, 0);
        }

        juce::MemoryBlock state;
        processor->getStateInformation (state);

        {
            const HeardValues heard (*processor);
            processor->setStateInformation (state.getData(), (int) state.getSize());

            if (row.tellsTheHost)
                expectAllHeard (heard, *processor);
            else
                EXPECT_EQ (heard.count, 0);
        }
    }
}
