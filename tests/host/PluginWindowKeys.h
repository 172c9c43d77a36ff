#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keys typed into a hosted plug-in's editor, as a user at the keyboard types them: the plug-in's
    own window, inside the host's editor window, gets the keyboard focus from the window system,
    and the window system delivers the keys. The plug-in's copy of the framework is out of reach
    of the test's own, so nothing else gets into it. One file per platform
    (PluginWindowKeys_posix.cpp with the X tools, PluginWindowKeys_windows.cpp with messages).
*/
class PluginWindowKeys
{
public:
    /** Finds the plug-in's window inside the host's editor window; isReady() tells whether it did. */
    explicit PluginWindowKeys (juce::Component& hostEditor);

    bool isReady() const noexcept { return pluginWindow.isNotEmpty(); }
    juce::String getError() const { return error; }

    /** Gives the plug-in's window the keyboard focus. */
    bool focus();

    /** Presses and releases one key: "Tab", "Up", "Down", "Page_Up", "Page_Down", "Home", "End"
        or a letter. */
    bool press (const juce::String& key);

private:
    juce::String pluginWindow;   // the window system's ID for it, as text
    juce::String error;
};
