#include "tests/e2e/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
    constexpr int serverStartTimeoutMs = 30000;
    constexpr int firstDisplayNumber = 300;   // above the numbers that desktops and other virtual servers take
    constexpr int displayNumbersToTry = 50;
    constexpr int windowPollIntervalMs = 100;

    juce::String coordinates (juce::Point<int> p)
    {
        return juce::String (p.x) + " " + juce::String (p.y);
    }
}

VirtualDisplay::VirtualDisplay (const juce::File& folder)
    : workFolder (folder)
{
    // Display 0 is left alone: the framework connects a process without DISPLAY to ":0", and
    // the test process itself must not hang on to a server that a test stops. Parallel runs
    // start at different numbers; a number that another server holds makes ours exit at once.
    const auto first = firstDisplayNumber + (int) (getpid() % 400);

    for (int number = first; number < first + displayNumbersToTry && ! isReady(); ++number)
        if (! juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists() && ! juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            tryToStart (number);

    if (! isReady() && error.isEmpty())
        error = "no free display number from " + juce::String (first);
}

void VirtualDisplay::tryToStart (int number)
{
    // With -displayfd the server writes its display number to the descriptor once it accepts
    // connections, and a server that cannot start closes it: no polling for sockets.
    int fds[2];

    if (pipe2 (fds, O_CLOEXEC) != 0)
    {
        error = "pipe2 failed";
        return;
    }

    const auto log = workFolder.getChildFile ("xserver.log");
    server = std::make_unique<SpawnedProcess> (SpawnedProcess::Options {
        { "Xvfb", ":" + juce::String (number), "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset" }, {}, log, fds[1] });
    close (fds[1]);

    if (! server->isStarted())
    {
        error = "could not start the virtual X server: " + server->getError();
        close (fds[0]);
        server.reset();
        return;
    }

    juce::String reported;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) serverStartTimeoutMs;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            break;

        pollfd p { fds[0], POLLIN, 0 };

        if (::poll (&p, 1, (int) (deadline - now)) <= 0)
            break;

        char c = 0;

        if (read (fds[0], &c, 1) != 1 || c == '\n')
            break;

        reported << juce::String::charToString (c);
    }

    close (fds[0]);

    if (reported.trim() != juce::String (number))
    {
        error = "the virtual X server did not start on :" + juce::String (number) + ": " + log.loadFileAsString();
        server.reset();
        return;
    }

    error.clear();
    displayName = ":" + reported.trim();
}

VirtualDisplay::~VirtualDisplay() = default;

ToolResult VirtualDisplay::run (const juce::StringArray& arguments, int timeoutMs)
{
    juce::StringPairArray environment;
    environment.set ("DISPLAY", displayName);
    return runTool (arguments, environment, workFolder.getNonexistentChildFile ("tool", ".log", false), timeoutMs);
}

std::optional<juce::String> VirtualDisplay::waitForWindow (const juce::String& title, int timeoutMs, const std::function<bool()>& keepWaiting)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < deadline && keepWaiting())
    {
        // xdotool exits with 1 while no window matches.
        const auto found = run ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });

        if (found.succeeded())
        {
            const auto ids = juce::StringArray::fromLines (found.output.trim());

            if (! ids.isEmpty() && ids[0].containsOnly ("0123456789"))
                return ids[0];
        }

        juce::Thread::sleep (windowPollIntervalMs);
    }

    return {};
}

std::optional<juce::Rectangle<int>> VirtualDisplay::getGeometry (const juce::String& windowId)
{
    const auto result = run ({ "xdotool", "getwindowgeometry", "--shell", windowId });

    if (! result.succeeded())
        return {};

    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (result.output))
        if (line.contains ("="))
            values.set (line.upToFirstOccurrenceOf ("=", false, false).trim(), line.fromFirstOccurrenceOf ("=", false, false).trim());

    for (const auto* key : { "X", "Y", "WIDTH", "HEIGHT" })
        if (! values.containsKey (key))
            return {};

    return juce::Rectangle<int> (values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue());
}

juce::Image VirtualDisplay::screenshot (const juce::String& windowId)
{
    const auto file = workFolder.getNonexistentChildFile ("screenshot", ".png", false);

    // PNG24 keeps the file plain 8-bit RGB whatever colours the window has.
    if (! run ({ "import", "-window", windowId, "PNG24:" + file.getFullPathName() }).succeeded())
        return {};

    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

// No --sync on mousemove: it waits for the pointer to move, forever when it is there already.
// Each xdotool run has the server handle its requests before it ends, so order is kept anyway.
bool VirtualDisplay::movePointer (juce::Point<int> p)
{
    return run (juce::StringArray::fromTokens ("xdotool mousemove " + coordinates (p), false)).succeeded();
}

bool VirtualDisplay::click (juce::Point<int> p)
{
    return run (juce::StringArray::fromTokens ("xdotool mousemove " + coordinates (p) + " click 1", false)).succeeded();
}

bool VirtualDisplay::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    // Short pauses between the events let the application see a drag rather than one jump.
    juce::String command ("xdotool mousemove " + coordinates (from) + " mousedown 1");

    for (int i = 1; i <= steps; ++i)
        command << " sleep 0.03 mousemove " << coordinates (from + (to - from) * i / steps);

    command << " sleep 0.03 mouseup 1";
    return run (juce::StringArray::fromTokens (command, false)).succeeded();
}
