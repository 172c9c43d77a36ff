#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class VelmoraAudioProcessor;

/** What the audio benchmarks share: their rates and block sizes, the real-time factor, the held
    chord and a block of input for the stages. */
namespace BenchSupport
{
    /** The notes held by the voices, lowest first; a benchmark with n voices holds the first n. */
    inline constexpr std::array<int, 8> heldNotes { 60, 64, 67, 72, 76, 79, 84, 88 };

    /** "time" at 0.25: 0.125 s attack, 0.75 s decay, then the notes hold at half level for good. */
    inline constexpr float sustainingTime = 0.25f;

    /** Runs a benchmark at 44.1, 48 and 96 kHz with 64- and 512-sample blocks (its first two
        arguments, "rate" and "block"), followed by its own arguments, and times it in process CPU
        time, which the real-time factor is divided by. */
    void overRatesAndBlocks (benchmark::internal::Benchmark* benchmark, const std::vector<std::string>& ownNames = {},
                             const std::vector<std::vector<int64_t>>& ownValues = {});

    double sampleRate (const benchmark::State& state);
    int blockSize (const benchmark::State& state);

    /** Sets "realtime_x": seconds of audio rendered per CPU second, one block per iteration. */
    void reportRealtimeFactor (benchmark::State& state);

    /** A stereo block of the held chord at the level the voices sustain it, refilled before each
        stage call so that every timed call sees the same kind of signal. */
    class StageInput
    {
    public:
        StageInput (double sampleRate, int blockSize);

        /** Copies the chord into the work buffer and returns it. */
        juce::AudioBuffer<float>& refill() noexcept;

    private:
        juce::AudioBuffer<float> source;
        juce::AudioBuffer<float> work;
    };
}
