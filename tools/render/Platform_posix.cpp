#include "tools/render/Platform.h"

#include <atomic>
#include <initializer_list>
#include <signal.h>
#include <unistd.h>

namespace
{
    // Set from a signal handler, so it must be a lock-free atomic.
    std::atomic<bool> stopSignalled { false };
    static_assert (std::atomic<bool>::is_always_lock_free);

    extern "C" void requestStop (int signalNumber)
    {
        // The render stops between two steps of bounded work; if it is stuck somewhere else (a
        // blocking open), the second signal does what the signal would have done.
        if (stopSignalled.exchange (true))
        {
            signal (signalNumber, SIG_DFL);
            raise (signalNumber);
        }
    }

    /** Whether the signal still does what it does by default: one that another program set up
        (a profiler's timer, a shell's ignored hang-up) is left to it. */
    bool isDefault (int signalNumber)
    {
        struct sigaction current
        {
        };

        return sigaction (signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    }

    void handle (int signalNumber)
    {
        if (! isDefault (signalNumber))
            return;

        // SA_RESTART: file operations go on after the handler instead of failing half-way.
        struct sigaction action
        {
        };
        action.sa_handler = requestStop;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }

    void ignore (int signalNumber)
    {
        if (isDefault (signalNumber))
            signal (signalNumber, SIG_IGN);
    }
}

namespace Platform
{
    void stopOnTerminatingSignals()
    {
        // The signals that a user, a terminal or a service manager sends to stop a program.
        for (const auto signalNumber : { SIGHUP, SIGINT, SIGQUIT, SIGTERM })
            handle (signalNumber);

        // A write to a closed pipe, or past the file size limit, then fails and is reported.
        ignore (SIGPIPE);
        ignore (SIGXFSZ);
    }

    bool stopRequested() noexcept
    {
        return stopSignalled.load();
    }

    bool standardErrorIsTerminal()
    {
        return isatty (STDERR_FILENO) != 0;
    }
}
