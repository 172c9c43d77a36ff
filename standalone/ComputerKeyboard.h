#pragma once

#include "engine/QueuedNoteInput.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>

/**
    Plays the synthesizer from the computer keyboard, for someone without a MIDI keyboard.

    The usual layout: the home row A S D F G H J K holds the white keys and W E T Y U above it the
    black keys, thirteen keys from C to the next C; at first they play C4 to C5, so H plays A4 at
    440 Hz. Z and X move them an octave down and up. A note starts when its key goes down and
    ends when the key comes up, with the pitch it started with even if the octave moved in
    between; a held key's auto-repeat plays nothing. The notes go into the processor's
    QueuedNoteInput. Message thread only.

    It works from key states rather than key events: after every key change it compares each
    key's state with the last one it saw, so a repeated key-down of a held key changes nothing.
*/
class ComputerKeyboard
{
public:
    static constexpr std::array<char, 13> noteKeys { 'a', 'w', 's', 'e', 'd', 'f', 't', 'g', 'y', 'h', 'u', 'j', 'k' };
    static constexpr char octaveDownKey = 'z';
    static constexpr char octaveUpKey = 'x';

    /** The note of the first key before any octave change: C4. */
    static constexpr int firstNote = 60;

    /** The octave shifts that keep every key within the MIDI notes 0 to 127. */
    static constexpr int lowestOctaveShift = -5;
    static constexpr int highestOctaveShift = 4;

    /** Whether a key (a lower-case character code) is down now. */
    using KeyIsDown = std::function<bool (int keyCode)>;

    /** Where the notes go; null when there is nowhere to play. */
    using Target = std::function<QueuedNoteInput*()>;

    explicit ComputerKeyboard (Target target);

    /** After a key went down or up: starts the notes of keys that went down, ends the notes of
        keys that came up and moves the octave. With `mayStartNotes` false (a command modifier
        is held) keys that go down do nothing, now or later, until they have come up. */
    void keyStatesChanged (const KeyIsDown& isKeyDown, bool mayStartNotes = true);

    /** The keyboard no longer reaches the window: ends every note. Keys that are down now play
        nothing when the window has them again, until they have come up. */
    void releaseAll (const KeyIsDown& isKeyDown);

    /** True for a key that plays notes or moves the octave, in either case. */
    static bool isPlayingKey (int keyCode) noexcept;

    /** Whether keys going down with these modifiers held are left to the application's
        shortcuts instead of playing: Ctrl, Alt or the command key; Shift plays. */
    static bool modifiersKeepKeysFromPlaying (juce::ModifierKeys modifiers) noexcept;

    /** The note that the key at this index of noteKeys plays now. */
    int noteFor (size_t keyIndex) const noexcept { return firstNote + 12 * octaveShift + (int) keyIndex; }

    int getOctaveShift() const noexcept { return octaveShift; }

private:
    enum class KeyState
    {
        up,
        down,            // seen going down; a note key's note is sounding
        ignoredUntilUp   // down, but it acts only once it has come up and gone down again
    };

    struct NoteKey
    {
        KeyState state = KeyState::up;
        int sounding = -1;
    };

    void endNote (NoteKey& key);
    static KeyState stateAfterRelease (const KeyIsDown& isKeyDown, char key);

    Target target;
    std::array<NoteKey, noteKeys.size()> noteKeyStates {};
    KeyState octaveDownState = KeyState::up;
    KeyState octaveUpState = KeyState::up;
    int octaveShift = 0;
};

/**
    Connects a ComputerKeyboard to a top-level window: the window's key events (those that no
    component inside it used) play notes, and when the keyboard focus leaves the window (another
    window, a dialog) the held notes end. The standalone application attaches one to its main
    window; plug-in editors have none, so in a host the host's shortcuts keep their keys.
*/
class ComputerKeyboardInput : private juce::KeyListener, private juce::FocusChangeListener
{
public:
    ComputerKeyboardInput (juce::Component& window, ComputerKeyboard::Target target);
    ~ComputerKeyboardInput() override;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    static bool modifiersKeepKeysFromPlaying();

    juce::Component& window;
    ComputerKeyboard keyboard;

    JUCE_DECLARE_NON_COPYABLE (ComputerKeyboardInput)
};
