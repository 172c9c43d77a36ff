/*
 * Gives the audio benchmarks a common grid of rates and block sizes, reads the current pair back,
 * and makes the sound their stages are fed. Rate is argument 0 and block is argument 1; the
 * readers and the real-time factor depend on that order, so a benchmark's own arguments start at
 * 2. StageInput computes its sines once and refill only copies them, which keeps the synthesis out
 * of a timed loop.
 */
#include "bench/BenchSupport.h"

#include "engine/EnvelopeTimes.h"
#include "engine/SynthVoice.h"
#include "engine/VelmoraAudioProcessor.h"

#include <cmath>

namespace BenchSupport
{
    void overRatesAndBlocks (benchmark::internal::Benchmark* benchmark, const std::vector<std::string>& ownNames,
                             const std::vector<std::vector<int64_t>>& ownValues)
    {
        std::vector<std::string> names { "rate", "block" };
        std::vector<std::vector<int64_t>> values { { 44100, 48000, 96000 }, { 64, 512 } };
        names.insert (names.end(), ownNames.begin(), ownNames.end());
        values.insert (values.end(), ownValues.begin(), ownValues.end());

        // Names and value lists pair up by position. The 3 rates and 2 blocks make 6 runs; an own
        // list of three values makes 18.
        benchmark->ArgsProduct (values)->ArgNames (names)->MeasureProcessCPUTime();
    }

    double sampleRate (const benchmark::State& state)
    {
        return (double) state.range (0);
    }

    int blockSize (const benchmark::State& state)
    {
        return (int) state.range (1);
    }

    void reportRealtimeFactor (benchmark::State& state)
    {
        // 512 frames at 48000 Hz last about 10.7 ms, so 1000 iterations in 0.1 s of CPU time
        // report about 107.
        const auto audioSecondsPerIteration = (double) blockSize (state) / sampleRate (state);

        // A rate counter is divided by the CPU time the benchmark measured (never by wall-clock
        // time, since no benchmark here calls UseRealTime).
        state.counters["realtime_x"] = benchmark::Counter (audioSecondsPerIteration * (double) state.iterations(), benchmark::Counter::kIsRate);
    }

    StageInput::StageInput (double sampleRate, int blockSize)
        : source (2, blockSize),
          work (2, blockSize)
    {
        const auto level = SynthVoice::voiceGain() * EnvelopeTimes::fromTime (sustainingTime).sustain;
        // addSample adds to what is already there, so the sum of the notes has to start from
        // silence.
        source.clear();

        for (const auto note : heldNotes)
        {
            const auto step = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (note) / sampleRate;

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = level * (float) std::sin (step * i);
                source.addSample (0, i, sample);
                source.addSample (1, i, sample);
            }
        }
    }

    juce::AudioBuffer<float>& StageInput::refill() noexcept
    {
        for (int channel = 0; channel < work.getNumChannels(); ++channel)
            work.copyFrom (channel, 0, source, channel, 0, source.getNumSamples());

        return work;
    }
}
