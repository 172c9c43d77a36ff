/*
 * Drives juce::Synthesiser and RealtimeSynthesiser with the same random MIDI, block by block, and
 * requires each voice to hold the same note in both after each block. One differing choice of
 * voice would show at once, and the test stops there because later blocks would no longer be
 * comparable. Allocations are counted around the second synthesiser's rendering alone.
 */
#include "tests/support/AllocationRecorder.h"
#include "engine/RealtimeSynthesiser.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"

#include <gtest/gtest.h>

namespace
{
    template<typename SynthType>
    struct EightVoices
    {
        EightVoices()
        {
            synth.addSound (new SynthSound());

            for (int i = 0; i < 8; ++i)
                synth.addVoice (new SynthVoice());

            synth.setCurrentPlaybackSampleRate (48000.0);

            // getVoice returns the framework's base type, so the cast is needed to reach prepare.
            for (int i = 0; i < 8; ++i)
                dynamic_cast<SynthVoice*> (synth.getVoice (i))->prepare (48000.0, 256);
        }

        // Index i is voice i, and a free voice reports -1.
        std::array<int, 8> notes()
        {
            std::array<int, 8> result {};

            for (int i = 0; i < 8; ++i)
                result[(size_t) i] = synth.getVoice (i)->getCurrentlyPlayingNote();

            return result;
        }

        SynthType synth;
        juce::AudioBuffer<float> block { 2, 256 };
    };
}

TEST (VoiceStealing, ChoosesTheSameVoicesAsTheFrameworkWithoutAllocating)
{
    EightVoices<juce::Synthesiser> framework;
    EightVoices<RealtimeSynthesiser> ours;
    // The fixed seed repeats the same sequence on each run.
    juce::Random random (21);
    std::size_t allocations = 0;
    int steals = 0;

    for (int i = 0; i < 3000; ++i)
    {
        juce::MidiBuffer midi;

        // Mostly note-ons, so that all eight voices are busy and new notes steal, with sustain-pedal
        // moves so that released and held voices mix.
        for (int e = 0; e < 3; ++e)
        {
            const auto note = 40 + random.nextInt (40);
            const auto roll = random.nextInt (10);
            const auto message = roll < 6 ? juce::MidiMessage::noteOn (1, note, 0.8f)
                : roll < 9                ? juce::MidiMessage::noteOff (1, note)
                                          : juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0);
            midi.addEvent (message, e * 40);
        }

        const auto allBusy = [] (auto& rig)
        {
            for (auto n : rig.notes())
                if (n < 0)
                    return false;
            return true;
        };
        // Counts blocks that begin with all voices busy, where a new note has to steal, so it must
        // be taken before rendering.
        steals += allBusy (ours) ? 1 : 0;

        framework.synth.renderNextBlock (framework.block, midi, 0, 256);

        {
            AllocationRecorder recorder;
            ours.synth.renderNextBlock (ours.block, midi, 0, 256);
            recorder.stop();
            allocations += recorder.count();
        }

        ASSERT_EQ (ours.notes(), framework.notes()) << "block " << i;
    }

    EXPECT_GT (steals, 100);

    // Without a working recorder a count of zero would prove nothing.
    if (AllocationRecorder::isAvailable())
    {
        EXPECT_EQ (allocations, 0u);
    }
}
