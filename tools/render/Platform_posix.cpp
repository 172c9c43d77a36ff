#include "Platform.h"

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

    void handle (int signalNumber)
    {
        struct sigaction current
        {
        };

        if (sigaction (signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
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
}

namespace Platform
{
    void stopOnTerminatingSignals()
    {
        // The signals whose default action ends the process, apart from those that report a
        // fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP).
        for (const auto signalNumber : { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU })
            handle (signalNumber);

#ifdef SIGPOLL
        handle (SIGPOLL);
#endif
#ifdef SIGPWR
        handle (SIGPWR);
#endif
#ifdef SIGSTKFLT
        handle (SIGSTKFLT);
#endif
#ifdef SIGRTMIN
        for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
            handle (signalNumber);
#endif

        // A write to a closed pipe, or past the file size limit, then fails and is reported.
        signal (SIGPIPE, SIG_IGN);
        signal (SIGXFSZ, SIG_IGN);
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
