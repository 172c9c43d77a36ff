#pragma once

#include <juce_core/juce_core.h>

/** What velmora-render needs from the operating system beyond the framework, one file per
    platform (Platform_posix.cpp, Platform_windows.cpp). */
namespace Platform
{
    /** From now on the signals sent to stop a program (a hang-up, Ctrl-C, Ctrl-\\, a plain kill)
        ask the render to stop instead (stopRequested() becomes true); a second one ends the
        process at once. Writes to a closed pipe or past the file size limit fail as errors
        instead of ending the process. A signal that another program already set up (ignored, or
        with a handler of its own, such as a profiler's timer) is left as it is. */
    void stopOnTerminatingSignals();

    /** Whether one of those signals has arrived. Safe to call from any thread. */
    bool stopRequested() noexcept;

    /** Whether standard error is a terminal (for the progress bar). */
    bool standardErrorIsTerminal();
}
