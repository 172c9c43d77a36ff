// POSIX: SIGTERM (a logout, `kill`) and SIGHUP (a closed terminal) quit the way Ctrl-C does, through
// the message loop, so that the state is stored. A signal that was ignored when the application
// started stays ignored.

#include "standalone/ShutdownRequests.h"

#include <initializer_list>
#include <signal.h>

namespace
{
    // The framework's Ctrl-C handler: it only marks the interruption (it acts on SIGINT alone),
    // and the message loop then quits the application.
    void (*interruptHandler) (int) = nullptr;

    extern "C" void quitAsOnInterrupt (int)
    {
        interruptHandler (SIGINT);
    }
}

void routeShutdownRequestsToQuit()
{
    struct sigaction interrupt
    {
    };

    if (sigaction (SIGINT, nullptr, &interrupt) != 0 || (interrupt.sa_flags & SA_SIGINFO) != 0 || interrupt.sa_handler == SIG_DFL
        || interrupt.sa_handler == SIG_IGN)
        return;

    interruptHandler = interrupt.sa_handler;

    for (const auto signalNumber : { SIGTERM, SIGHUP })
    {
        struct sigaction current
        {
        };

        if (sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
        {
            // Without SA_RESTART, as for Ctrl-C, so that the message loop's wait is interrupted.
            struct sigaction action
            {
            };
            action.sa_handler = quitAsOnInterrupt;
            sigemptyset (&action.sa_mask);
            sigaction (signalNumber, &action, nullptr);
        }
    }
}
