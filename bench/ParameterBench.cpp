#include "bench/BenchSupport.h"
#include "tests/support/ProcessorAccess.h"

#include "engine/CustomAge.h"
#include "engine/CustomColor.h"
#include "engine/CustomSpace.h"
#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"

#include <cstring>

// The cost of one parameter change, for each parameter of the table, alternating two real values
// (a quarter and three quarters of its range) so that the value really changes each time. No
// editor is open, as when a host automates a closed plug-in. A listener only stores the value;
// the audio thread derives what it needs at its next block, which blockAfterChange times.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    void prepare (VelmoraAudioProcessor& processor)
    {
        processor.setPlayConfigDetails (0, 2, rate, block);
        processor.prepareToPlay (rate, block);
    }

    std::array<float, 2> twoValues (const ParameterInfo& row)
    {
        const auto span = row.maximum - row.minimum;
        return { row.minimum + 0.25f * span, row.minimum + 0.75f * span };
    }

    /** Moves a parameter of the processor back and forth between its two values, as a host or a
        knob sets it: the normalised value goes to the parameter, which notifies the tree, which
        calls the listeners. */
    class Alternation
    {
    public:
        Alternation (VelmoraAudioProcessor& processor, const ParameterInfo& row)
            : parameter (*processor.apvts.getParameter (row.id))
        {
            const auto values = twoValues (row);
            normalised = { parameter.convertTo0to1 (values[0]), parameter.convertTo0to1 (values[1]) };
        }

        void step()
        {
            parameter.setValueNotifyingHost (normalised[next]);
            next ^= 1;
        }

    private:
        juce::RangedAudioParameter& parameter;
        std::array<float, 2> normalised {};
        size_t next = 0;
    };

    /** Through the tree, as a host or a knob does. */
    void parameterThroughTree (benchmark::State& state, const ParameterInfo& row)
    {
        VelmoraAudioProcessor processor;
        prepare (processor);
        Alternation alternation (processor, row);

        for (auto _ : state)
            alternation.step();
    }

    /** The listener alone, called as the tree calls it: the processor's own listener for "gain"
        and "time", a stage of the same class as the processor's for the others. */
    void listenerDirectly (benchmark::State& state, const ParameterInfo& row)
    {
        VelmoraAudioProcessor processor;
        prepare (processor);

        CustomColor color;
        CustomSpace space;
        CustomAge age;
        space.prepare (rate, block, 2);
        age.prepare (rate, block, 2);

        juce::AudioProcessorValueTreeState::Listener* listener = &processor;

        if (std::strcmp (row.id, ParameterIds::color) == 0)
            listener = &color;
        else if (std::strcmp (row.id, ParameterIds::space) == 0)
            listener = &space;
        else if (std::strcmp (row.id, ParameterIds::age) == 0)
            listener = &age;

        const juce::String id (row.id);
        const auto values = twoValues (row);
        size_t next = 0;

        for (auto _ : state)
        {
            listener->parameterChanged (id, values[next]);
            next ^= 1;
            benchmark::ClobberMemory();
        }
    }

    /** A change through the tree and the block after it, with eight notes held: the block
        derives the new settings (the Age filter design, the Space settings, the voices'
        envelope...) before it renders. */
    void blockAfterChange (benchmark::State& state, const ParameterInfo& row)
    {
        VelmoraAudioProcessor processor;
        setParameter (processor, ParameterIds::time, BenchSupport::sustainingTime);
        prepare (processor);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (const auto note : BenchSupport::heldNotes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

        processor.processBlock (buffer, midi);
        midi.clear();

        Alternation alternation (processor, row);

        for (auto _ : state)
        {
            alternation.step();
            processor.processBlock (buffer, midi);
            benchmark::ClobberMemory();
        }
    }

    const bool registered = []
    {
        for (const auto& row : parameterTable)
        {
            benchmark::RegisterBenchmark ((std::string ("parameterThroughTree/") + row.id).c_str(), parameterThroughTree, row);
            benchmark::RegisterBenchmark ((std::string ("listenerDirectly/") + row.id).c_str(), listenerDirectly, row);
            benchmark::RegisterBenchmark ((std::string ("blockAfterChange/") + row.id).c_str(), blockAfterChange, row)->MeasureProcessCPUTime();
        }

        return true;
    }();
}
