// Windows: "taskkill /IM Velmora.exe", an installer's restart manager and similar tools ask an
// application to end by sending WM_CLOSE to each of its top-level windows. One of them is the
// framework's hidden message window, which passes WM_CLOSE on to the default handling and so is
// destroyed; every message the framework posts afterwards is lost, including the quit that the
// main window's own WM_CLOSE started, and the application hangs without storing its state. The
// hidden window is made to ignore WM_CLOSE: closing is the main window's business.

#include "standalone/ShutdownRequests.h"

#include <juce_events/juce_events.h>
#include <windows.h>

namespace juce
{
    extern HWND juce_messageWindowHandle;
}

namespace
{
    WNDPROC frameworkMessageWindowProc = nullptr;

    LRESULT CALLBACK messageWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CLOSE)
            return 0;

        return CallWindowProc (frameworkMessageWindowProc, window, message, wParam, lParam);
    }
}

void routeShutdownRequestsToQuit()
{
    const auto window = juce::juce_messageWindowHandle;

    if (window == nullptr || frameworkMessageWindowProc != nullptr)
        return;

    frameworkMessageWindowProc = reinterpret_cast<WNDPROC> (SetWindowLongPtr (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (messageWindowProc)));
}
