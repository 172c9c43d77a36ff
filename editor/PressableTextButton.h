#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button that Space presses as well as Enter when it has the keyboard focus (the
    framework's button takes Enter alone), with a name for screen readers of its own beside
    its visible text. */
class PressableTextButton : public juce::TextButton
{
public:
    PressableTextButton (const juce::String& visibleText, const juce::String& accessibleName);

    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PressableTextButton)
};
