#pragma once

#include <juce_core/juce_core.h>

/** What velmora-render needs from the operating system beyond the framework, one file per
    platform (Platform_posix.cpp, Platform_windows.cpp). */
namespace Platform
{
    /** From now on every signal that would end the process and can be caught asks the render to
        stop instead (stopRequested() becomes true), unless it was ignored when the program
        started; a second such signal ends the process at once. Writes to a closed pipe or past
        the file size limit fail as errors instead of ending the process. */
    void stopOnTerminatingSignals();

    /** Whether one of those signals has arrived. Safe to call from any thread. */
    bool stopRequested() noexcept;

    /** Whether standard error is a terminal (for the progress bar). */
    bool standardErrorIsTerminal();
}
