#include "bench/BenchSupport.h"

#include "engine/CustomAge.h"
#include "engine/CustomColor.h"
#include "engine/CustomSpace.h"
#include "engine/EnvelopeTimes.h"
#include "engine/OutputGain.h"
#include "engine/Parameters.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"

// Each stage alone, fed a fresh copy of the held chord every block, under the same denormal
// mode as processBlock. stageInputCopy times that copy by itself, so it can be taken off.
namespace
{
    using Benchmark = benchmark::internal::Benchmark;

    void ratesAndBlocks (Benchmark* b)
    {
        BenchSupport::overRatesAndBlocks (b);
    }

    /** Renders blocks through a stage's process call and reports the real-time factor. */
    template<typename Process>
    void timeStage (benchmark::State& state, Process&& process)
    {
        BenchSupport::StageInput input (BenchSupport::sampleRate (state), BenchSupport::blockSize (state));
        juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            process (input.refill());
            benchmark::ClobberMemory();
        }

        BenchSupport::reportRealtimeFactor (state);
    }

    void stageInputCopy (benchmark::State& state)
    {
        timeStage (state, [] (juce::AudioBuffer<float>&) {});
    }

    void colorStage (benchmark::State& state)
    {
        CustomColor color;
        color.parameterChanged (ParameterIds::color, 5.0f);
        timeStage (state, [&] (juce::AudioBuffer<float>& buffer) { color.process (buffer); });
    }

    /** "space" in hundredths, set before preparing, since the reverb takes it only then. */
    void spaceStage (benchmark::State& state)
    {
        CustomSpace space;
        space.parameterChanged (ParameterIds::space, (float) state.range (2) / 100.0f);
        space.prepare (BenchSupport::sampleRate (state), BenchSupport::blockSize (state), 2);
        timeStage (state, [&] (juce::AudioBuffer<float>& buffer) { space.process (buffer); });
    }

    /** "age" in hundredths. */
    void ageStage (benchmark::State& state)
    {
        CustomAge age;
        age.prepare (BenchSupport::sampleRate (state), BenchSupport::blockSize (state), 2);
        age.parameterChanged (ParameterIds::age, (float) state.range (2) / 100.0f);
        timeStage (state, [&] (juce::AudioBuffer<float>& buffer) { age.process (buffer); });
    }

    /** A level held after prepare: 0 dB (the default) or -6 dB. */
    void outputGainSettled (benchmark::State& state)
    {
        OutputGain gain;
        gain.setLevelDecibels ((float) state.range (2));
        gain.prepare (BenchSupport::sampleRate (state));
        timeStage (state, [&] (juce::AudioBuffer<float>& buffer) { gain.process (buffer, buffer.getNumSamples()); });
    }

    /** A new target every block, alternating -6 and 0 dB, so each block starts a 10 ms ramp. */
    void outputGainRamping (benchmark::State& state)
    {
        OutputGain gain;
        gain.prepare (BenchSupport::sampleRate (state));
        bool quieter = true;

        timeStage (state,
                   [&] (juce::AudioBuffer<float>& buffer)
                   {
                       gain.setLevelDecibels (quieter ? -6.0f : 0.0f);
                       quieter = ! quieter;
                       gain.process (buffer, buffer.getNumSamples());
                   });
    }

    /** One voice holding a note, rendered on its own into a cleared stereo block. */
    void synthVoice (benchmark::State& state)
    {
        const auto rate = BenchSupport::sampleRate (state);
        const auto block = BenchSupport::blockSize (state);

        // The synthesiser only starts the note; the voice is then rendered directly.
        juce::Synthesiser synth;
        synth.addSound (new SynthSound());
        auto* voice = new SynthVoice();
        synth.addVoice (voice);
        synth.setCurrentPlaybackSampleRate (rate);

        const auto envelope = EnvelopeTimes::fromTime (BenchSupport::sustainingTime);
        voice->setEnvelopeParameters (envelope.attack, envelope.decay, envelope.sustain, envelope.release);
        voice->prepare (rate, block);
        synth.noteOn (1, BenchSupport::heldNotes[0], 0.8f);

        juce::AudioBuffer<float> output (2, block);
        juce::ScopedNoDenormals noDenormals;

        const auto renderBlock = [&]
        {
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                juce::FloatVectorOperations::clear (output.getWritePointer (channel), block);

            voice->renderNextBlock (output, 0, block);
        };

        for (int done = 0; done < (int) rate; done += block)
            renderBlock();

        if (! voice->isVoiceActive())
        {
            state.SkipWithError ("the held note has ended");
            return;
        }

        for (auto _ : state)
        {
            renderBlock();
            benchmark::ClobberMemory();
        }

        BenchSupport::reportRealtimeFactor (state);
    }
}

BENCHMARK (stageInputCopy)->Apply (ratesAndBlocks);
BENCHMARK (colorStage)->Apply (ratesAndBlocks);

BENCHMARK (spaceStage)->Apply ([] (Benchmark* b) { BenchSupport::overRatesAndBlocks (b, { "space_percent" }, { { 0, 30 } }); });

BENCHMARK (ageStage)->Apply ([] (Benchmark* b) { BenchSupport::overRatesAndBlocks (b, { "age_percent" }, { { 1, 50 } }); });

BENCHMARK (outputGainSettled)->Apply ([] (Benchmark* b) { BenchSupport::overRatesAndBlocks (b, { "level_db" }, { { 0, -6 } }); });

BENCHMARK (outputGainRamping)->Apply (ratesAndBlocks);
BENCHMARK (synthVoice)->Apply (ratesAndBlocks);
