/*
 * Turns polled key states into note-ons, note-offs and octave moves. keyStatesChanged compares
 * each playing key with its stored KeyState and acts only on a change; endNote sends the note-off,
 * and releaseAll ends whatever sounds when the window loses the keyboard. ComputerKeyboardInput
 * drives both from the window's key and focus callbacks, reading the keys' live state each time.
 */
#include "standalone/ComputerKeyboard.h"

#include <algorithm>

ComputerKeyboard::ComputerKeyboard (Target targetToUse)
    : target (std::move (targetToUse))
{
}

void ComputerKeyboard::keyStatesChanged (const KeyIsDown& isKeyDown, bool mayStartNotes)
{
    // onPress runs only on the step from up to down. If it returns false, or mayStartNotes is
    // false, the key is parked in ignoredUntilUp and not tried again while held.
    const auto update = [&] (KeyState& state, char key, auto&& onPress)
    {
        if (! isKeyDown (key))
            state = KeyState::up;
        else if (state == KeyState::up)
            state = mayStartNotes && onPress() ? KeyState::down : KeyState::ignoredUntilUp;
    };

    // The octave keys go first, so a note key seen going down in the same call already plays in
    // the new octave.
    update (octaveDownState, octaveDownKey,
            [this]
            {
                octaveShift = std::max (lowestOctaveShift, octaveShift - 1);
                return true;
            });

    update (octaveUpState, octaveUpKey,
            [this]
            {
                // Stops at 4, where the last key plays 60 + 48 + 12 = 120; one more octave would
                // give 132, past 127.
                octaveShift = std::min (highestOctaveShift, octaveShift + 1);
                return true;
            });

    for (size_t i = 0; i < noteKeys.size(); ++i)
    {
        auto& key = noteKeyStates[i];

        // Must come before update, which would set the state to up without sending the note-off.
        if (key.state == KeyState::down && ! isKeyDown (noteKeys[i]))
            endNote (key);

        update (key.state, noteKeys[i],
                [&]
                {
                    // A refused note (no processor, or no room left) is not held, so it never ends either.
                    auto* notes = target();

                    if (notes == nullptr || ! notes->pushNoteOn (noteFor (i)))
                        return false;

                    // Kept for the note-off: a key pressed at 62 must end 62 even if the octave
                    // has since moved and noteFor gives 74.
                    key.sounding = noteFor (i);
                    return true;
                });
    }
}

void ComputerKeyboard::releaseAll (const KeyIsDown& isKeyDown)
{
    for (size_t i = 0; i < noteKeys.size(); ++i)
    {
        auto& key = noteKeyStates[i];

        if (key.state == KeyState::down)
            endNote (key);

        // Replaces the up that endNote left: a key still held must not look newly pressed at the
        // next keyStatesChanged.
        key.state = stateAfterRelease (isKeyDown, noteKeys[i]);
    }

    octaveDownState = stateAfterRelease (isKeyDown, octaveDownKey);
    octaveUpState = stateAfterRelease (isKeyDown, octaveUpKey);
}

bool ComputerKeyboard::isPlayingKey (int keyCode) noexcept
{
    // An upper-case code is folded first: 'A' (65) becomes 'a' (97), as noteKeys has it.
    const auto lower = (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode);

    return lower == octaveDownKey || lower == octaveUpKey || std::find (noteKeys.begin(), noteKeys.end(), lower) != noteKeys.end();
}

bool ComputerKeyboard::modifiersKeepKeysFromPlaying (juce::ModifierKeys modifiers) noexcept
{
    return modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown();
}

void ComputerKeyboard::endNote (NoteKey& key)
{
    // The reserve for note-offs in the queue means this finds room.
    if (auto* notes = target())
        notes->pushNoteOff (key.sounding);

    key.state = KeyState::up;
    key.sounding = -1;
}

ComputerKeyboard::KeyState ComputerKeyboard::stateAfterRelease (const KeyIsDown& isKeyDown, char key)
{
    return isKeyDown (key) ? KeyState::ignoredUntilUp : KeyState::up;
}

//==============================================================================
ComputerKeyboardInput::ComputerKeyboardInput (juce::Component& windowToUse, ComputerKeyboard::Target target)
    : window (windowToUse),
      keyboard (std::move (target))
{
    window.addKeyListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ComputerKeyboardInput::~ComputerKeyboardInput()
{
    // Both listeners go before the members do, so no callback reaches a destroyed keyboard; the
    // window must still exist here.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeKeyListener (this);
}

bool ComputerKeyboardInput::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The playing keys are used here, so that nothing else acts on them; the notes themselves
    // follow the key states.
    return ComputerKeyboard::isPlayingKey (key.getKeyCode()) && ! modifiersKeepKeysFromPlaying();
}

bool ComputerKeyboardInput::keyStateChanged (bool, juce::Component*)
{
    // Modifiers only stop new notes; keys that came up still end theirs.
    keyboard.keyStatesChanged ([] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); }, ! modifiersKeepKeysFromPlaying());
    return false;
}

void ComputerKeyboardInput::globalFocusChanged (juce::Component* focusedComponent)
{
    // The focus moved to another window, or away from the application.
    if (focusedComponent == nullptr || ! (focusedComponent == &window || window.isParentOf (focusedComponent)))
        keyboard.releaseAll ([] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); });
}

bool ComputerKeyboardInput::modifiersKeepKeysFromPlaying()
{
    return ComputerKeyboard::modifiersKeepKeysFromPlaying (juce::ModifierKeys::getCurrentModifiers());
}
