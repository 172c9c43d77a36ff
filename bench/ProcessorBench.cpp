#include "bench/BenchSupport.h"
#include "tests/support/ProcessorAccess.h"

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

namespace
{
    /** One block of 512 frames carrying `state.range (0)` note-offs, with the synth playing
        (range (1) == 0) or bypassed (1). A bypassed block keeps only the events that end notes,
        so it must cost no more than in proportion to them, like a playing one. */
    void blockWithManyNoteOffs (benchmark::State& state)
    {
        constexpr int block = 512;
        const auto numEvents = (int) state.range (0);
        const auto bypassed = state.range (1) != 0;

        VelmoraAudioProcessor processor;
        processor.setPlayConfigDetails (0, 2, 48000.0, block);
        processor.prepareToPlay (48000.0, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer events;

        for (int i = 0; i < numEvents; ++i)
            events.addEvent (juce::MidiMessage::noteOff (1, 60 + i % 12), i * block / numEvents);

        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            state.PauseTiming();
            midi = events;   // the processor empties the buffer it is handed
            state.ResumeTiming();

            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * numEvents);
        state.SetLabel (bypassed ? "bypassed" : "playing");
    }
}

BENCHMARK (blockWithManyNoteOffs)->ArgNames ({ "events", "bypassed" })->ArgsProduct ({ { 100, 2000, 3600 }, { 0, 1 } });
