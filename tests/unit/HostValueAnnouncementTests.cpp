#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"
#include "plugin/Lv2ValueAnnouncer.h"
#include "tests/support/HeardValues.h"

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
    } wrapperRows[] {
        { "LV2", juce::AudioProcessor::wrapperType_LV2 },
        { "VST3", juce::AudioProcessor::wrapperType_VST3 },
        { "standalone", juce::AudioProcessor::wrapperType_Standalone },
        { "no wrapper (the renderer)", juce::AudioProcessor::wrapperType_Undefined },
    };
}

// In every wrapper, a prepare and a restored state that changes no value tell the listeners
// nothing: a value heard without a change would reach a VST3 host as the user's edit. Only the
// LV2 entry point announces the values, and the announcement makes all five heard.
TEST (HostValueAnnouncement, OnlyAnAnnouncementRepeatsEveryValue)
{
    for (const auto& row : wrapperRows)
    {
        SCOPED_TRACE (row.name);
        auto processor = createFor (row.wrapper);
        processor->apvts.getParameter (ParameterIds::color)->setValueNotifyingHost (0.5f);

        {
            const HeardValues heard (*processor);
            processor->prepareToPlay (48000.0, 512);
            EXPECT_EQ (heard.count, 0);
        }

        juce::MemoryBlock state;
        processor->getStateInformation (state);

        {
            const HeardValues heard (*processor);
            ASSERT_TRUE (processor->restoreState (state.getData(), state.getSize()).wasOk());
            EXPECT_EQ (heard.count, 0);
        }

        {
            const HeardValues heard (*processor);
            Lv2ValueAnnouncer (*processor).announce();
            expectAllHeard (heard, *processor);
        }
    }
}
