#include "tools/render/Platform.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <io.h>

namespace
{
    std::atomic<bool> stopSignalled { false };

    // Windows resets a signal to its default action before calling the handler, so a second
    // Ctrl-C ends the process at once.
    extern "C" void requestStop (int)
    {
        stopSignalled.store (true);
    }
}

namespace Platform
{
    void stopOnTerminatingSignals()
    {
        std::signal (SIGINT, requestStop);
        std::signal (SIGTERM, requestStop);
        std::signal (SIGBREAK, requestStop);
    }

    bool stopRequested() noexcept
    {
        return stopSignalled.load();
    }

    bool standardErrorIsTerminal()
    {
        return _isatty (_fileno (stderr)) != 0;
    }
}
