#include "support/AllocationRecorder.h"
#include "support/Rendering.h"
#include "engine/RealtimeHandover.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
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

        int soundingVoices()
        {
            int count = 0;

            for (int i = 0; i < processor.getSynth().getNumVoices(); ++i)
                count += processor.getSynth().getVoice (i)->isVoiceActive() ? 1 : 0;

            return count;
        }

        VelmoraAudioProcessor processor;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
    };
}

TEST (AllocationCounter, CountsThisThreadsAllocations)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    AllocationRecorder recorder;
    auto p = std::make_unique<int> (3);
    juce::HeapBlock<float> block (100);   // the framework's blocks and arrays use malloc directly
    asm volatile ("" : : "g" (p.get()), "g" (block.get()) : "memory");   // keep both allocations
    recorder.stop();
    EXPECT_EQ (recorder.count(), 2u);
}

TEST (RealtimeSafety, ProcessBlockAllocatesNothingWithEverythingOn)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    BusyProcessor busy;
    ASSERT_EQ (busy.soundingVoices(), 8);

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

TEST (RealtimeSafety, ListenersAllocateNothing)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    BusyProcessor busy;
    const juce::String ids[] = { "gain", "time", "color", "space", "age" };
    const float values[][2] = { { -6.0f, 3.0f }, { 0.3f, 0.7f }, { 2.0f, 9.0f }, { 0.2f, 0.9f }, { 0.3f, 1.0f } };

    for (int p = 0; p < 5; ++p)
    {
        SCOPED_TRACE (ids[p]);
        auto* parameter = busy.processor.apvts.getParameter (ids[p]);

        // Through the tree, as a knob or a host moves it, and the processor's own listener directly.
        AllocationRecorder recorder;

        for (int i = 0; i < 50; ++i)
        {
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[p][i % 2]));
            busy.processor.parameterChanged (ids[p], values[p][i % 2]);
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
    const char* ids[] = { "gain", "time", "color", "space", "age" };
    AllocationRecorder recorder;

    for (int i = 0; i < 300; ++i)
    {
        auto* parameter = busy.processor.apvts.getParameter (ids[i % 5]);
        parameter->setValueNotifyingHost (random.nextFloat());
        busy.processBlock();
    }

    recorder.stop();
    EXPECT_EQ (recorder.count(), 0u) << recorder.describe();
}

TEST (RealtimeHandover, ReaderNeverSeesAMixOfTwoSets)
{
    // Every published set has all its fields equal; a torn read would show two different ones.
    struct Set
    {
        std::array<std::uint64_t, 12> fields {};
    };

    RealtimeHandover<Set> handover;
    std::atomic<bool> stop { false };
    std::vector<std::thread> writers;

    for (int w = 0; w < 3; ++w)
    {
        writers.emplace_back ([&, w]
        {
            for (std::uint64_t i = 1; ! stop.load(); ++i)
            {
                Set s;
                s.fields.fill (i * 4 + (std::uint64_t) w);
                handover.publish (s);
            }
        });
    }

    int received = 0;

    for (int i = 0; i < 200000; ++i)
    {
        Set s;

        if (handover.receive (s))
        {
            ++received;

            for (auto f : s.fields)
                ASSERT_EQ (f, s.fields[0]);
        }
    }

    stop = true;

    for (auto& t : writers)
        t.join();

    EXPECT_GT (received, 0);

    // Once the writers are done, the newest set arrives.
    Set last;
    last.fields.fill (7);
    handover.publish (last);
    Set s;
    ASSERT_TRUE (handover.receive (s));
    EXPECT_EQ (s.fields[5], 7u);
    EXPECT_FALSE (handover.receive (s));
}

TEST (RealtimeSafety, ParametersMovingOnAnotherThreadWhileNotesRender)
{
    // The thread sanitizer build runs this too: it must report no race between the listeners and
    // the audio thread.
    BusyProcessor busy (256);
    std::atomic<bool> stop { false };

    std::thread mover ([&]
    {
        juce::Random random (11);
        const char* ids[] = { "gain", "time", "color", "space", "age" };

        while (! stop.load())
            for (auto* id : ids)
                busy.processor.apvts.getParameter (id)->setValueNotifyingHost (random.nextFloat());
    });

    float peak = 0.0f;
    bool finite = true;

    for (int i = 0; i < 1500; ++i)
    {
        if (i % 50 == 0)
            busy.midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i / 50) % 24, 0.7f), 10);

        busy.processBlock();

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < busy.block.getNumSamples(); ++n)
                finite = finite && std::isfinite (busy.block.getSample (c, n));

        peak = juce::jmax (peak, busy.block.getMagnitude (0, busy.block.getNumSamples()));
    }

    stop = true;
    mover.join();

    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 16.0f);   // eight voices at +12 dB at most
}

TEST (RealtimeHandover, AWriterStalledAfterItsTicketLosesNoUpdate)
{
    // Writer A takes its ticket and is pre-empted; meanwhile other writers publish as many sets
    // as there are slots, the last of them into A's slot. When A finishes, a set newer than the
    // reader's must still reach it.
    struct Set
    {
        std::array<std::uint64_t, 4> fields {};
    };

    const auto set = [] (std::uint64_t v) { Set s; s.fields.fill (v); return s; };

    RealtimeHandover<Set> handover (set (0));
    Set received;
    ASSERT_TRUE (handover.receive (received));

    const auto stalled = handover.takeTicket();

    for (std::uint64_t v = 1; v <= 4; ++v)
        handover.publish (set (v));

    handover.publishWithTicket (stalled, set (99));

    // Either the newest by ticket (4) or the last to finish (99) will do; the old set will not.
    ASSERT_TRUE (handover.receive (received)) << "the reader keeps the set it had";
    EXPECT_TRUE (received.fields[0] == 4u || received.fields[0] == 99u) << received.fields[0];
}
