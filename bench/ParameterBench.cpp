#include "BenchSupport.h"

#include "engine/CustomAge.h"
#include "engine/CustomColor.h"
#include "engine/CustomSpace.h"
#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"

#include <cstring>

// The cost of one parameter change, for each parameter, alternating two real values so that the
// value really changes each time. No editor is open, as when a host automates a closed plug-in.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    void prepare (VelmoraAudioProcessor& processor)
    {
        processor.setPlayConfigDetails (0, 2, rate, block);
        processor.prepareToPlay (rate, block);
    }

    /** Through the tree, as a host or a knob does: the normalised value is set on the parameter,
        which notifies the tree, which calls the listeners. */
    void parameterThroughTree (benchmark::State& state, const char* parameterID, float first, float second)
    {
        VelmoraAudioProcessor processor;
        prepare (processor);

        auto* parameter = processor.apvts.getParameter (parameterID);
        const float values[] = { parameter->convertTo0to1 (first), parameter->convertTo0to1 (second) };
        size_t next = 0;

        for (auto _ : state)
        {
            parameter->setValueNotifyingHost (values[next]);
            next ^= 1;
        }
    }

    /** The listener alone, called as the tree calls it: the processor's own listener for "gain"
        and "time", a stage of the same class as the processor's for the others. */
    void listenerDirectly (benchmark::State& state, const char* parameterID, float first, float second)
    {
        VelmoraAudioProcessor processor;
        prepare (processor);

        CustomColor color;
        CustomSpace space;
        CustomAge age;
        space.prepare (rate, block, 2);
        age.prepare (rate, block, 2);

        juce::AudioProcessorValueTreeState::Listener* listener = &processor;

        if (std::strcmp (parameterID, ParameterIds::color) == 0)
            listener = &color;
        else if (std::strcmp (parameterID, ParameterIds::space) == 0)
            listener = &space;
        else if (std::strcmp (parameterID, ParameterIds::age) == 0)
            listener = &age;

        const juce::String id (parameterID);
        const float values[] = { first, second };
        size_t next = 0;

        for (auto _ : state)
        {
            listener->parameterChanged (id, values[next]);
            next ^= 1;
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK_CAPTURE (parameterThroughTree, gain, ParameterIds::gain, -6.0f, 0.0f);
BENCHMARK_CAPTURE (parameterThroughTree, time, ParameterIds::time, 0.25f, 0.5f);
BENCHMARK_CAPTURE (parameterThroughTree, color, ParameterIds::color, 5.0f, 6.0f);
BENCHMARK_CAPTURE (parameterThroughTree, space, ParameterIds::space, 0.3f, 0.4f);
BENCHMARK_CAPTURE (parameterThroughTree, age, ParameterIds::age, 0.01f, 0.5f);

BENCHMARK_CAPTURE (listenerDirectly, gain, ParameterIds::gain, -6.0f, 0.0f);
BENCHMARK_CAPTURE (listenerDirectly, time, ParameterIds::time, 0.25f, 0.5f);
BENCHMARK_CAPTURE (listenerDirectly, color, ParameterIds::color, 5.0f, 6.0f);
BENCHMARK_CAPTURE (listenerDirectly, space, ParameterIds::space, 0.3f, 0.4f);
BENCHMARK_CAPTURE (listenerDirectly, age, ParameterIds::age, 0.01f, 0.5f);
