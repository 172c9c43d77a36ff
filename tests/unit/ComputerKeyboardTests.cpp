#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "standalone/ComputerKeyboard.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <vector>

namespace
{
    /** A note event as the processor would receive it. */
    struct Note
    {
        bool on;
        int number;

        bool operator== (const Note& other) const { return on == other.on && number == other.number; }
    };

    void PrintTo (const Note& n, std::ostream* out)
    {
        *out << (n.on ? "on " : "off ") << n.number;
    }

    const std::vector<Note> none;

    /**
        A computer keyboard playing into a queue, with keys that the test holds down and lets up;
        notes() takes what reached the queue, as processBlock would.
    */
    struct KeyboardRig
    {
        KeyboardRig() { queue.prepare (48000.0); }

        void press (char key, bool mayStartNotes = true)
        {
            down.insert (key);
            keyboard.keyStatesChanged (isDown, mayStartNotes);
        }

        void release (char key)
        {
            down.erase (key);
            keyboard.keyStatesChanged (isDown);
        }

        /** The key is still down and the system reports it again (auto-repeat). */
        void repeat (char key)
        {
            ASSERT_TRUE (down.count (key) == 1);
            keyboard.keyStatesChanged (isDown);
        }

        void tap (char key)
        {
            press (key);
            release (key);
        }

        std::vector<Note> notes()
        {
            std::vector<Note> result;
            const juce::MidiBuffer empty;

            for (const auto meta : queue.mergeWith (empty, 512))
                result.push_back ({ meta.getMessage().isNoteOn(), meta.getMessage().getNoteNumber() });

            return result;
        }

        QueuedNoteInput queue;
        QueuedNoteInput* target = &queue;
        ComputerKeyboard keyboard { [this] { return target; } };
        std::set<int> down;
        const ComputerKeyboard::KeyIsDown isDown = [this] (int key) { return down.count (key) == 1; };
    };

    struct ComputerKeyboardTest : public ::testing::Test, public KeyboardRig
    {
    };
}

TEST_F (ComputerKeyboardTest, TheLetterRowsPlayCFourToCFive)
{
    struct Row
    {
        char key;
        int note;
        const char* name;
    };
    const Row rows[] = {
        { 'a', 60, "C4" }, { 'w', 61, "C#4" }, { 's', 62, "D4" }, { 'e', 63, "D#4" }, { 'd', 64, "E4" }, { 'f', 65, "F4" }, { 't', 66, "F#4" },
        { 'g', 67, "G4" }, { 'y', 68, "G#4" }, { 'h', 69, "A4" }, { 'u', 70, "A#4" }, { 'j', 71, "B4" }, { 'k', 72, "C5" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        tap (row.key);
        EXPECT_EQ (notes(), (std::vector<Note> { { true, row.note }, { false, row.note } }));
    }
}

TEST_F (ComputerKeyboardTest, KeyDownStartsKeyUpEndsAndAutoRepeatPlaysNothing)
{
    press ('h');
    EXPECT_EQ (notes(), (std::vector<Note> { { true, 69 } }));

    repeat ('h');
    repeat ('h');
    press ('a');   // another key going down while 'h' is held
    EXPECT_EQ (notes(), (std::vector<Note> { { true, 60 } }));

    release ('h');
    EXPECT_EQ (notes(), (std::vector<Note> { { false, 69 } }));
    release ('a');
    EXPECT_EQ (notes(), (std::vector<Note> { { false, 60 } }));

    // Keys that play nothing change nothing.
    press ('q');
    press ('l');
    EXPECT_EQ (notes(), none);
}

TEST_F (ComputerKeyboardTest, ZAndXMoveAnOctaveWithinTheMidiRange)
{
    struct Row
    {
        const char* name;
        const char* octaveKeys;
        char key;
        int note;
    };
    const Row rows[] = {
        { "up one", "x", 'h', 81 },
        { "down two", "zz", 'h', 45 },
        { "up and down", "xz", 'h', 69 },
        { "as low as it goes", "zzzzzzzzzz", 'a', 0 },
        { "as high as it goes", "xxxxxxxxxx", 'k', 120 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardRig fresh;

        for (const char* k = row.octaveKeys; *k != 0; ++k)
            fresh.tap (*k);

        fresh.tap (row.key);
        EXPECT_EQ (fresh.notes(), (std::vector<Note> { { true, row.note }, { false, row.note } }));
    }

    // A held octave key moves one octave however often it repeats.
    press ('x');
    repeat ('x');
    repeat ('x');
    release ('x');
    EXPECT_EQ (keyboard.getOctaveShift(), 1);
}

TEST_F (ComputerKeyboardTest, ANoteEndsWithThePitchItStartedWith)
{
    press ('h');
    tap ('x');
    press ('a');
    release ('h');
    release ('a');
    EXPECT_EQ (notes(), (std::vector<Note> { { true, 69 }, { true, 72 }, { false, 69 }, { false, 72 } }));
}

TEST_F (ComputerKeyboardTest, FocusLossEndsHeldNotesAndKeysStillDownStaySilent)
{
    press ('h');
    press ('a');
    press ('x');
    EXPECT_EQ (notes(), (std::vector<Note> { { true, 69 }, { true, 60 } }));

    keyboard.releaseAll (isDown);
    EXPECT_EQ (notes(), (std::vector<Note> { { false, 60 }, { false, 69 } }));

    // Back in the window, the keys still reported down play nothing and end nothing...
    press ('d');
    EXPECT_EQ (notes(), (std::vector<Note> { { true, 76 } }));
    release ('h');
    release ('x');
    EXPECT_EQ (notes(), none);
    EXPECT_EQ (keyboard.getOctaveShift(), 1) << "the held octave key acted again";

    // ...until they have come up and gone down again.
    press ('h');
    EXPECT_EQ (notes(), (std::vector<Note> { { true, 81 } }));
}

TEST_F (ComputerKeyboardTest, KeysGoingDownWithACommandModifierPlayNothing)
{
    press ('h');
    press ('s', false);   // as with Ctrl+S
    press ('x', false);
    EXPECT_EQ (notes(), (std::vector<Note> { { true, 69 } }));
    EXPECT_EQ (keyboard.getOctaveShift(), 0);

    // The modifier comes up while 's' stays down: still nothing. Ending a note needs no care.
    repeat ('s');
    release ('h');
    EXPECT_EQ (notes(), (std::vector<Note> { { false, 69 } }));
}

TEST (ComputerKeyboardModifiers, CtrlAltAndTheCommandKeyLeaveKeysToShortcutsShiftPlays)
{
    const struct
    {
        const char* name;
        int flags;
        bool playing;
    } rows[] = {
        { "none", 0, true },
        { "Shift", juce::ModifierKeys::shiftModifier, true },
        { "Ctrl", juce::ModifierKeys::ctrlModifier, false },
        { "Alt", juce::ModifierKeys::altModifier, false },
        { "command", juce::ModifierKeys::commandModifier, false },
        { "Shift+Alt", juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, false },
        { "mouse button", juce::ModifierKeys::leftButtonModifier, true },
    };

    for (const auto& row : rows)
        EXPECT_EQ (! ComputerKeyboard::modifiersKeepKeysFromPlaying (juce::ModifierKeys (row.flags)), row.playing) << row.name;
}

TEST_F (ComputerKeyboardTest, ARefusedNoteIsNotHeldSoItsKeyUpSendsNothing)
{
    // No processor to play into: nothing is sent, now or at key up.
    target = nullptr;
    press ('h');
    target = &queue;
    release ('h');
    EXPECT_EQ (notes(), none);

    // A queue with only the note-offs' reserve left (no audio has taken notes for a long while).
    for (std::uint32_t i = 0; i < QueuedNoteInput::capacity - QueuedNoteInput::noteOffReserve; ++i)
        ASSERT_TRUE (queue.pushNoteOn (1, QueuedNoteInput::now()));

    press ('a');
    release ('a');
    const auto taken = notes();
    EXPECT_EQ (taken.size(), (size_t) (QueuedNoteInput::capacity - QueuedNoteInput::noteOffReserve));
    EXPECT_EQ (std::count (taken.begin(), taken.end(), Note { false, 60 }), 0);
}

TEST_F (ComputerKeyboardTest, PlayingKeysAreKnownInEitherCase)
{
    for (const auto key : { 'a', 'A', 'k', 'K', 'h', 'z', 'Z', 'x', 'X' })
        EXPECT_TRUE (ComputerKeyboard::isPlayingKey (key)) << key;

    for (const auto key : { 'q', 'l', 'o', ' ', '1', ';' })
        EXPECT_FALSE (ComputerKeyboard::isPlayingKey (key)) << key;
}

//==============================================================================
TEST (ComputerKeyboardInProcessor, TheAFourKeySoundsAt440HzBesideTheDevicesMidi)
{
    VelmoraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::set<int> down;
    const ComputerKeyboard::KeyIsDown isDown = [&] (int key) { return down.count (key) == 1; };
    ComputerKeyboard keyboard ([&] { return &processor.getQueuedNotes(); });

    // The key goes down while a note from the MIDI device is in the same block.
    down.insert ('h');
    keyboard.keyStatesChanged (isDown);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer deviceMidi;
    deviceMidi.addEvent (juce::MidiMessage::noteOn (3, 48, (juce::uint8) 100), 10);
    processor.processBlock (block, deviceMidi);

    std::multiset<int> sounding;

    for (int i = 0; i < processor.getSynth().getNumVoices(); ++i)
        if (processor.getSynth().getVoice (i)->isVoiceActive())
            sounding.insert (processor.getSynth().getVoice (i)->getCurrentlyPlayingNote());

    EXPECT_EQ (sounding, (std::multiset<int> { 48, 69 }));

    // The device's note ends; the key's note plays on alone, at A4 once its glide is over.
    deviceMidi.clear();
    deviceMidi.addEvent (juce::MidiMessage::noteOff (3, 48), 0);
    processor.processBlock (block, deviceMidi);
    const auto held = render (processor, 48000 / 4, 256);
    const auto tail = held.getNumSamples() / 2;
    EXPECT_NEAR (zeroCrossingFrequency (held.getReadPointer (0, tail), held.getNumSamples() - tail, 48000.0), 440.0, 0.1);

    // Key up: silence once the release (53 ms at the default time) is over.
    down.erase ('h');
    keyboard.keyStatesChanged (isDown);
    const auto after = render (processor, 48000 / 4, 256);
    EXPECT_LT (rms (after, 0, 48000 / 10, after.getNumSamples() - 48000 / 10), 1.0e-5);
}
