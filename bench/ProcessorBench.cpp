#include "BenchSupport.h"
#include "support/ProcessorAccess.h"

#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"

namespace
{
    int countSoundingVoices (VelmoraAudioProcessor& processor)
    {
        auto& synth = processor.getSynth();
        int sounding = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
                ++sounding;

        return sounding;
    }

    /** Times processBlock with numVoices notes held, after a second of audio has taken every
        envelope past its attack and decay. */
    void renderHeldNotes (benchmark::State& state, int numVoices, bool everyStageOn)
    {
        const auto rate = BenchSupport::sampleRate (state);
        const auto block = BenchSupport::blockSize (state);

        VelmoraAudioProcessor processor;
        setParameter (processor, ParameterIds::time, BenchSupport::sustainingTime);

        // Set before preparing: the reverb takes its settings from "space" only when prepared.
        if (everyStageOn)
        {
            setParameter (processor, ParameterIds::color, 5.0f);
            setParameter (processor, ParameterIds::space, 0.3f);
            setParameter (processor, ParameterIds::age, 0.5f);
        }

        processor.setPlayConfigDetails (0, 2, rate, block);
        processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (int i = 0; i < numVoices; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, BenchSupport::heldNotes[(size_t) i], 0.8f), 0);

        processor.processBlock (buffer, midi);
        midi.clear();

        for (int done = block; done < (int) rate; done += block)
            processor.processBlock (buffer, midi);

        if (countSoundingVoices (processor) != numVoices)
        {
            state.SkipWithError ("the held notes are not all sounding");
            return;
        }

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            benchmark::ClobberMemory();
        }

        BenchSupport::reportRealtimeFactor (state);
    }

    /** The whole chain at the defaults ("time" aside), with 0, 1 or 8 voices sounding. */
    void processBlockAtDefaults (benchmark::State& state)
    {
        renderHeldNotes (state, (int) state.range (2), false);
    }

    /** The whole chain with every stage doing work: color 5, space 0.3, age 0.5, 8 voices. */
    void processBlockEveryStageOn (benchmark::State& state)
    {
        renderHeldNotes (state, VelmoraAudioProcessor::numVoices, true);
    }
}

BENCHMARK (processBlockAtDefaults)->Apply ([] (benchmark::internal::Benchmark* b) { BenchSupport::overRatesAndBlocks (b, { "voices" }, { { 0, 1, 8 } }); });

BENCHMARK (processBlockEveryStageOn)->Apply ([] (benchmark::internal::Benchmark* b) { BenchSupport::overRatesAndBlocks (b); });
