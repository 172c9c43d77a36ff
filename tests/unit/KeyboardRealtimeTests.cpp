// The computer keyboard's path to the audio thread: keys pressed on one thread, their notes taken
// and merged by processBlock on another, without allocating or locking there. The thread
// sanitizer build runs these too (their suite is in its filter).

#include "tests/support/AllocationRecorder.h"
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "standalone/ComputerKeyboard.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>

namespace
{
    /** Keys held down, as the keyboard asks about them. */
    struct HeldKeys
    {
        std::set<int> down;
        const ComputerKeyboard::KeyIsDown isDown = [this] (int key) { return down.count (key) == 1; };

        void set (ComputerKeyboard& keyboard, char key, bool shouldBeDown)
        {
            if (shouldBeDown)
                down.insert (key);
            else
                down.erase (key);

            keyboard.keyStatesChanged (isDown);
        }
    };
}

TEST (RealtimeSafety, BlocksWithQueuedKeysAndDeviceMidiAllocateNothing)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in charge in this build";

    VelmoraAudioProcessor processor;
    setParameter (processor, "space", 0.3f);
    processor.prepareToPlay (48000.0, 256);
    ComputerKeyboard keyboard ([&] { return &processor.getQueuedNotes(); });
    HeldKeys keys;

    // The block's own MIDI buffer starts without storage, as a host's may: merging the keys'
    // notes must not grow it, or anything else.
    juce::AudioBuffer<float> block (2, 256);
    std::size_t allocations = 0;
    juce::String where;

    for (int i = 0; i < 400; ++i)
    {
        // Chords of keys going down and up, octave changes, and a device note now and then.
        const auto key = ComputerKeyboard::noteKeys[(size_t) (i % 13)];
        keys.set (keyboard, key, (i / 13) % 2 == 0);

        if (i % 50 == 0)
        {
            const auto octaveKey = i % 100 == 0 ? ComputerKeyboard::octaveUpKey : ComputerKeyboard::octaveDownKey;
            keys.set (keyboard, octaveKey, true);
            keys.set (keyboard, octaveKey, false);
        }

        juce::MidiBuffer deviceMidi;

        if (i % 7 == 0)
            deviceMidi.addEvent (juce::MidiMessage::noteOn (2, 40 + i % 30, (juce::uint8) 90), i % 256);

        AllocationRecorder recorder;
        processor.processBlock (block, deviceMidi);
        recorder.stop();
        allocations += recorder.count();

        if (recorder.count() > 0 && where.isEmpty())
            where = recorder.describe();
    }

    EXPECT_EQ (allocations, 0u) << where;
    EXPECT_GT (soundingVoices (processor), 0) << "the keys played nothing";
}

TEST (RealtimeSafety, KeysPressedOnAnotherThreadWhileBlocksRender)
{
    // The thread sanitizer build must report no race between the thread that presses the keys
    // (the message thread in the application) and the audio thread. Every note that starts ends,
    // so once the keys are all up and the releases are over, every voice is free.
    //
    // A fault in the queue's memory ordering (its write index stored without release, say) is
    // caught only there: on x86 the plain build runs such code correctly by the hardware's own
    // ordering, so this test passes in it whatever the ordering. That is why the test command
    // runs this test under the thread sanitizer too.
    VelmoraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    ComputerKeyboard keyboard ([&] { return &processor.getQueuedNotes(); });
    std::atomic<bool> stop { false };
    std::atomic<int> keyChanges { 0 };

    std::thread typist (
        [&]
        {
            HeldKeys keys;
            juce::Random random (17);
            const juce::String allKeys = juce::String (ComputerKeyboard::noteKeys.data(), ComputerKeyboard::noteKeys.size()) + "zx";

            while (! stop.load())
            {
                const auto key = (char) allKeys[random.nextInt (allKeys.length())];
                keys.set (keyboard, key, keys.down.count (key) == 0);
                ++keyChanges;
                std::this_thread::yield();
            }

            for (const auto key : std::set<int> (keys.down))
                keys.set (keyboard, (char) key, false);
        });

    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer deviceMidi;
    bool finite = true;

    // At least this many blocks, and on until the typist has been busy alongside them for a while.
    for (int i = 0; i < 3000 || keyChanges.load() < 3000; ++i)
    {
        processor.processBlock (block, deviceMidi);
        finite = finite && allFinite (block);
    }

    stop = true;
    typist.join();

    // The last notes' releases (53 ms at the default time) and the last keys' note-offs.
    for (int i = 0; i < 100; ++i)
        processor.processBlock (block, deviceMidi);

    EXPECT_TRUE (finite);
    EXPECT_EQ (soundingVoices (processor), 0) << "a note never ended";
}
