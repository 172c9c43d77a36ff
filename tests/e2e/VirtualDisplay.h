#pragma once

#include "tests/e2e/SpawnedProcess.h"

#include <juce_graphics/juce_graphics.h>
#include <memory>
#include <optional>

/**
    A private virtual X server for one test, on a free display number, and the command-line tools that act on it as a user would: find a
    window, read its geometry, move and click the pointer, drag, take a screenshot.
    The server is stopped when this object goes.
*/
class VirtualDisplay
{
public:
    /** Starts the server; its log and the tools' scratch files go into `workFolder`. */
    explicit VirtualDisplay (const juce::File& workFolder);
    ~VirtualDisplay();

    bool isReady() const noexcept { return displayName.isNotEmpty(); }
    const juce::String& getError() const { return error; }

    /** ":N", for the DISPLAY variable of the programs that should use this server. */
    const juce::String& getName() const { return displayName; }

    /** Runs a tool (xdotool, import...) against this display. */
    ToolResult run (const juce::StringArray& arguments, int timeoutMs = 20000);

    /** Polls until a visible window with exactly this title exists, as long as `keepWaiting`
        says so; nothing after the timeout. */
    std::optional<juce::String> waitForWindow (const juce::String& title, int timeoutMs, const std::function<bool()>& keepWaiting);

    /** The window's outer rectangle on the screen. */
    std::optional<juce::Rectangle<int>> getGeometry (const juce::String& windowId);

    /** The window's contents as the X server has them, read back through a PNG file. */
    juce::Image screenshot (const juce::String& windowId);

    bool movePointer (juce::Point<int> screenPosition);
    bool click (juce::Point<int> screenPosition);

    /** Presses the left button at `from`, moves to `to` in `steps` even steps, releases. */
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps);

private:
    void tryToStart (int displayNumber);

    juce::File workFolder;
    std::unique_ptr<SpawnedProcess> server;
    juce::String displayName;
    juce::String error;
};
