#include "engine/QueuedNoteInput.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;     // 10.67 ms at 48 kHz
    constexpr double now = 100000.0;   // the audio thread's clock when it takes the notes

    struct Event
    {
        int position;
        bool isNoteOn;
        int note;

        bool operator== (const Event& other) const { return position == other.position && isNoteOn == other.isNoteOn && note == other.note; }
    };

    void PrintTo (const Event& e, std::ostream* out)
    {
        *out << (e.isNoteOn ? "on " : "off ") << e.note << " @" << e.position;
    }

    std::vector<Event> eventsIn (const juce::MidiBuffer& midi)
    {
        std::vector<Event> events;

        for (const auto meta : midi)
        {
            const auto message = meta.getMessage();
            events.push_back ({ meta.samplePosition, message.isNoteOn(), message.getNoteNumber() });
        }

        return events;
    }

    /** A queue prepared for 48 kHz, and the block MIDI that its notes are merged with. */
    struct QueuedNoteInputTest : public ::testing::Test
    {
        QueuedNoteInputTest() { queue.prepare (sampleRate); }

        std::vector<Event> merge (int numSamples = blockSize) { return eventsIn (queue.mergeWith (blockMidi, numSamples, now)); }

        QueuedNoteInput queue;
        juce::MidiBuffer blockMidi;
    };
}

TEST_F (QueuedNoteInputTest, ANoteLandsOneBlockAfterItWasPlayed)
{
    // Played t ms before the block is taken, a note sounds t ms before the block's end.
    struct Row
    {
        const char* name;
        double ageMs;
        int position;
    };
    const Row rows[] = {
        { "just now", 0.0, blockSize - 1 },
        { "5 ms ago", 5.0, blockSize - 240 },
        { "0.04 ms ago (1.92 samples, rounded)", 0.04, blockSize - 2 },
        { "a block ago", blockSize * 1000.0 / sampleRate, 0 },
        { "long ago (stale for a note-on, not for a note-off)", 5000.0, 0 },
        { "stamped after the clock read", -3.0, blockSize - 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (queue.pushNoteOff (64, now - row.ageMs));
        EXPECT_EQ (merge(), (std::vector<Event> { { row.position, false, 64 } }));
    }
}

TEST_F (QueuedNoteInputTest, ABlockOfNoSamplesLeavesTheNotesForTheNextBlock)
{
    blockMidi.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 90), 0);
    ASSERT_TRUE (queue.pushNoteOn (60, now - 1.0));

    // The block's own MIDI comes back as it is; the note waits.
    const auto& empty = queue.mergeWith (blockMidi, 0, now);
    EXPECT_EQ (&empty, &blockMidi);
    EXPECT_EQ (eventsIn (empty), (std::vector<Event> { { 0, true, 40 } }));

    blockMidi.clear();
    EXPECT_EQ (merge(), (std::vector<Event> { { blockSize - 48, true, 60 } }));
}

TEST_F (QueuedNoteInputTest, NotesKeepTheirSpacingAndOrder)
{
    // 1 ms is 48 samples. A note-on and note-off at the same moment stay in that order, and a
    // note stamped earlier than the one pushed before it does not overtake it.
    ASSERT_TRUE (queue.pushNoteOn (60, now - 8.0));
    ASSERT_TRUE (queue.pushNoteOn (64, now - 7.0));
    ASSERT_TRUE (queue.pushNoteOff (60, now - 5.0));
    ASSERT_TRUE (queue.pushNoteOn (67, now - 5.0));
    ASSERT_TRUE (queue.pushNoteOff (64, now - 6.0));

    const std::vector<Event> expected {
        { blockSize - 384, true, 60 }, { blockSize - 336, true, 64 },  { blockSize - 240, false, 60 },
        { blockSize - 240, true, 67 }, { blockSize - 240, false, 64 },
    };
    EXPECT_EQ (merge(), expected);
    EXPECT_TRUE (merge().empty()) << "a note was delivered twice";
}

TEST_F (QueuedNoteInputTest, BlockMidiIsKeptAndNotesGoAfterItsEventsAtTheSameSample)
{
    blockMidi.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 90), 0);
    blockMidi.addEvent (juce::MidiMessage::noteOn (2, 41, (juce::uint8) 90), blockSize - 240);
    blockMidi.addEvent (juce::MidiMessage::noteOff (2, 40), blockSize - 1);

    // Nothing queued: the block's own buffer goes to the synthesiser untouched.
    EXPECT_EQ (&queue.mergeWith (blockMidi, blockSize, now), &blockMidi);

    ASSERT_TRUE (queue.pushNoteOn (69, now - 5.0));
    const auto& merged = queue.mergeWith (blockMidi, blockSize, now);

    const std::vector<Event> expected {
        { 0, true, 40 },
        { blockSize - 240, true, 41 },
        { blockSize - 240, true, 69 },
        { blockSize - 1, false, 40 },
    };
    EXPECT_EQ (eventsIn (merged), expected);
    EXPECT_EQ (eventsIn (blockMidi).size(), 3u) << "the block's MIDI was changed";

    // The keyboard's notes are ordinary note messages on channel 1.
    for (const auto meta : merged)
    {
        if (meta.getMessage().getNoteNumber() == 69)
        {
            EXPECT_EQ (meta.getMessage().getChannel(), QueuedNoteInput::channel);
        }
    }
}

TEST_F (QueuedNoteInputTest, AStaleNoteOnIsDroppedButItsNoteOffStillComes)
{
    const auto old = now - QueuedNoteInput::staleNoteOnMs - 1.0;
    ASSERT_TRUE (queue.pushNoteOn (60, old));
    ASSERT_TRUE (queue.pushNoteOff (60, old));
    ASSERT_TRUE (queue.pushNoteOn (62, now));

    EXPECT_EQ (merge(), (std::vector<Event> { { 0, false, 60 }, { blockSize - 1, true, 62 } }));
}

TEST_F (QueuedNoteInputTest, NoteOffsAlwaysFindRoomThatNoteOnsCannotTake)
{
    const auto noteOnRoom = QueuedNoteInput::capacity - QueuedNoteInput::noteOffReserve;

    for (std::uint32_t i = 0; i < noteOnRoom; ++i)
        ASSERT_TRUE (queue.pushNoteOn ((int) (i % 128), now)) << i;

    EXPECT_FALSE (queue.pushNoteOn (60, now)) << "a note-on took the note-offs' reserve";

    for (std::uint32_t i = 0; i < QueuedNoteInput::noteOffReserve; ++i)
        ASSERT_TRUE (queue.pushNoteOff ((int) (i % 128), now)) << i;

    EXPECT_FALSE (queue.pushNoteOff (60, now)) << "the ring held more than its capacity";

    // Taking the notes frees the ring. The merge space holds a full ring.
    EXPECT_EQ (merge().size(), (size_t) QueuedNoteInput::capacity);
    EXPECT_TRUE (queue.pushNoteOn (60, now));
}

TEST_F (QueuedNoteInputTest, NotesWaitWhileTheBlockMidiLeavesNoRoomToMergeThem)
{
    // A flood of device MIDI that fills the merge space on its own.
    for (int i = 0; i < QueuedNoteInput::mergeBufferBytes / 9; ++i)
        blockMidi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i % blockSize);

    ASSERT_TRUE (queue.pushNoteOn (69, now));
    EXPECT_EQ (&queue.mergeWith (blockMidi, blockSize, now), &blockMidi);

    blockMidi.clear();
    EXPECT_EQ (merge(), (std::vector<Event> { { blockSize - 1, true, 69 } }));
}

TEST_F (QueuedNoteInputTest, OnlyMidiNoteNumbersAreTaken)
{
    EXPECT_FALSE (queue.pushNoteOn (-1, now));
    EXPECT_FALSE (queue.pushNoteOn (128, now));
    EXPECT_FALSE (queue.pushNoteOff (128, now));
    EXPECT_TRUE (merge().empty());
}
