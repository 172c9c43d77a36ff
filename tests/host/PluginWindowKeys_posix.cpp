/*
 * Runs the X tools xwininfo and xdotool as child processes to find the plug-in's window and type
 * into it. The constructor searches the window tree once and keeps the ID that focus() uses. The
 * key command names no window, so its key goes to whichever has the focus: call focus() first.
 */
#include "tests/host/PluginWindowKeys.h"

namespace
{
    juce::String run (const juce::StringArray& command, bool& ok)
    {
        juce::ChildProcess process;
        // Start, finish within ten seconds and exit code 0 are all needed for success.
        ok = process.start (command) && process.waitForProcessToFinish (10000);
        const auto output = process.readAllProcessOutput();
        ok = ok && process.getExitCode() == 0;
        return output;
    }
}

PluginWindowKeys::PluginWindowKeys (juce::Component& hostEditor)
{
    // The plug-in's window is the deepest one of the editor's size in the host window's tree.
    const auto hostWindow = juce::String::toHexString ((juce::pointer_sized_int) hostEditor.getWindowHandle());
    bool ok = false;
    const auto tree = run ({ "xwininfo", "-tree", "-id", "0x" + hostWindow }, ok);

    if (! ok)
    {
        error = "xwininfo failed: " + tree;
        return;
    }

    // The plus sign closes the height: "400x300+" does not match "400x3000+0+0".
    const auto size = juce::String (hostEditor.getWidth()) + "x" + juce::String (hostEditor.getHeight()) + "+";
    int deepest = -1;

    for (const auto& line : juce::StringArray::fromLines (tree))
    {
        const auto trimmed = line.trimStart();

        if (trimmed.startsWith ("0x") && trimmed.contains (size))
        {
            // xwininfo indents children further than their parents, so the leading spaces serve as
            // depth.
            const auto depth = line.length() - trimmed.length();

            if (depth > deepest)
            {
                deepest = depth;
                pluginWindow = trimmed.upToFirstOccurrenceOf (" ", false, false);
            }
        }
    }

    if (pluginWindow.isEmpty())
        error = "no window of the editor's size inside the host window:\n" + tree;
}

bool PluginWindowKeys::focus()
{
    bool ok = false;
    error = run ({ "xdotool", "windowfocus", "--sync", pluginWindow }, ok);
    return ok;
}

bool PluginWindowKeys::press (const juce::String& key)
{
    bool ok = false;
    error = run ({ "xdotool", "key", key }, ok);
    return ok;
}
