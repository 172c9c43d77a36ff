/*
 * Turns plain Space into an asynchronous click on an enabled button, and hands other keys, or
 * Space while disabled, to the framework's button.
 */
#include "editor/PressableTextButton.h"

PressableTextButton::PressableTextButton (const juce::String& visibleText, const juce::String& accessibleName)
    : juce::TextButton (visibleText)
{
    setTitle (accessibleName);
}

bool PressableTextButton::keyPressed (const juce::KeyPress& key)
{
    if (isEnabled() && key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        triggerClick();
        return true;
    }

    return juce::TextButton::keyPressed (key);
}
