#include "tests/support/AllocationRecorder.h"
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <thread>

namespace
{
    /** A processor with every stage on and eight voices sounding. */
    struct BusyProcessor
    {
        explicit BusyProcessor (int blockSize = 512)
            : block (2, blockSize)
        {
            setParameter (processor, "time", 0.25f);
            setParameter (processor, "color", 5.0f);
            setParameter (processor, "space", 0.3f);
            setParameter (processor, "age", 0.5f);
            processor.prepareToPlay (48000.0, blockSize);

            for (int note = 60; note < 68; ++note)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), note - 60);

            processBlock();
        }

        void processBlock()
        {
            processor.processBlock (block, midi);
            midi.clear();
        }

        VelmoraAudioProcessor processor;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
    };
}

namespace
{
    void* volatile escaped = nullptr;
}

TEST (AllocationCounter, CountsThisThreadsAllocations)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    AllocationRecorder recorder;
    auto p = std::make_unique<int> (3);
    juce::HeapBlock<float> block (100);   // the framework's blocks and arrays use malloc directly
    escaped = p.get();                    // both pointers escape, so neither allocation can be left out
    escaped = block.get();
    recorder.stop();
    EXPECT_EQ (recorder.count(), 2u);
}

TEST (RealtimeSafety, ProcessBlockAllocatesNothingWithEverythingOn)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    BusyProcessor busy;
    ASSERT_EQ (soundingVoices (busy.processor), 8);

    AllocationRecorder recorder;

    for (int i = 0; i < 200; ++i)
    {
        // New notes (stealing voices), note-offs, and a gain ramp in the middle of it all.
        if (i % 20 == 0)
            busy.midi.addEvent (juce::MidiMessage::noteOn (1, 70 + i / 20, 0.5f), 100);
        if (i % 20 == 10)
            busy.midi.addEvent (juce::MidiMessage::noteOff (1, 70 + i / 20), 3);

        busy.processBlock();
    }

    recorder.stop();
    EXPECT_EQ (recorder.count(), 0u) << recorder.describe();
    EXPECT_GT (busy.block.getMagnitude (0, busy.block.getNumSamples()), 0.0f);
}

TEST (RealtimeSafety, BypassedBlocksAllocateNothing)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    BusyProcessor busy;
    AllocationRecorder recorder;

    for (int i = 0; i < 100; ++i)
    {
        // Note-offs, pedal releases and note-ons that the bypass drops.
        busy.midi.addEvent (juce::MidiMessage::noteOff (1, 60 + i % 8), i % 500);
        busy.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, i % 2 == 0 ? 0 : 127), 7);
        busy.midi.addEvent (juce::MidiMessage::noteOn (1, 72, 0.5f), 9);
        busy.processor.processBlockBypassed (busy.block, busy.midi);
        busy.midi.clear();
    }

    recorder.stop();
    EXPECT_EQ (recorder.count(), 0u) << recorder.describe();
}

TEST (RealtimeSafety, ListenersAllocateNothing)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    BusyProcessor busy;

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        const juce::String id (row.id);
        auto* parameter = busy.processor.apvts.getParameter (id);
        const float values[] = { row.minimum, row.maximum };

        // Through the tree, as a knob or a host moves it, and the processor's own listener directly.
        AllocationRecorder recorder;

        for (int i = 0; i < 50; ++i)
        {
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i % 2]));
            busy.processor.parameterChanged (id, values[i % 2]);
        }

        recorder.stop();
        EXPECT_EQ (recorder.count(), 0u) << recorder.describe();
    }
}

TEST (RealtimeSafety, BlocksAfterParameterChangesStillAllocateNothing)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    BusyProcessor busy;
    juce::Random random (5);
    AllocationRecorder recorder;

    for (int i = 0; i < 300; ++i)
    {
        auto* parameter = busy.processor.apvts.getParameter (parameterTable[(size_t) i % parameterTable.size()].id);
        parameter->setValueNotifyingHost (random.nextFloat());
        busy.processBlock();
    }

    recorder.stop();
    EXPECT_EQ (recorder.count(), 0u) << recorder.describe();
}

TEST (RealtimeSafety, ParametersMovingOnOtherThreadsWhileNotesRender)
{
    // The thread sanitizer build runs this too: it must report no race between the listeners,
    // called on two threads at once, and the audio thread.
    BusyProcessor busy (256);
    std::atomic<bool> stop { false };
    std::vector<std::thread> movers;

    for (int seed : { 11, 12 })
    {
        movers.emplace_back (
            [&, seed]
            {
                juce::Random random (seed);

                while (! stop.load())
                    for (const auto& row : parameterTable)
                        busy.processor.apvts.getParameter (row.id)->setValueNotifyingHost (random.nextFloat());
            });
    }

    float peak = 0.0f;
    bool finite = true;

    for (int i = 0; i < 1500; ++i)
    {
        if (i % 50 == 0)
            busy.midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i / 50) % 24, 0.7f), 10);

        busy.processBlock();
        finite = finite && allFinite (busy.block);
        peak = juce::jmax (peak, busy.block.getMagnitude (0, busy.block.getNumSamples()));
    }

    stop = true;

    for (auto& mover : movers)
        mover.join();

    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 16.0f);   // eight voices at +12 dB at most
}

namespace
{
    /** A processor with a chord sounding and every stage on, whose blocks are compared. */
    struct Rig
    {
        static constexpr int blockSize = 64;

        Rig()
        {
            for (const auto& [id, value] : { std::pair { "time", 0.25f }, { "color", 3.0f }, { "space", 0.4f }, { "age", 0.3f } })
                setParameter (processor, id, value);

            processor.setNoiseSeed (1);
            processor.prepareToPlay (48000.0, blockSize);
            render (processor, 640, blockSize, { noteOn (0, 60), noteOn (0, 64), noteOn (0, 67) });
        }

        juce::AudioBuffer<float> block() { return render (processor, blockSize, blockSize); }

        VelmoraAudioProcessor processor;
    };
}

TEST (RealtimeHandover, EveryOrderOfWritersAndBlocksPlaysTheNewestValue)
{
    // Three writers each store one value of a parameter, in every order relative to each other
    // and to two block boundaries: a writer that is held up lands after the others, or after a
    // block. Each block must sound exactly as in a processor that was given, just before that
    // block, only the newest value stored so far: no value may be lost or applied late.
    constexpr int boundary = -1;

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        const auto span = row.maximum - row.minimum;
        const float values[] = { row.minimum + 0.9f * span, row.minimum + 0.2f * span, row.minimum + 0.6f * span };

        std::vector<int> order { boundary, boundary, 0, 1, 2 };
        int orders = 0;

        do
        {
            ++orders;
            juce::String described;

            for (const auto event : order)
                described << (event == boundary ? juce::String ("| ") : "w" + juce::String (event) + " ");

            SCOPED_TRACE (described);
            Rig underTest, reference;
            std::optional<float> newest, given;

            const auto compareBlock = [&]
            {
                if (newest != given)
                {
                    setParameter (reference.processor, row.id, *newest);
                    given = newest;
                }

                const auto expected = reference.block();
                const auto actual = underTest.block();

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < Rig::blockSize; ++i)
                        ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i));
            };

            for (const auto event : order)
            {
                if (event == boundary)
                {
                    ASSERT_NO_FATAL_FAILURE (compareBlock());
                }
                else
                {
                    setParameter (underTest.processor, row.id, values[event]);
                    newest = values[event];
                }
            }

            ASSERT_NO_FATAL_FAILURE (compareBlock()) << "after the writers' order";
        } while (std::next_permutation (order.begin(), order.end()));

        EXPECT_EQ (orders, 60);
    }
}
