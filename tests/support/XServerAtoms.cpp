#include "tests/support/XServerAtoms.h"

#include <dlfcn.h>
#include <cstdlib>
#include <initializer_list>

namespace
{
    // The framework loads the X library at run time too, so the test program does not link it.
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);
}

WindowManagerAtoms::WindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    display = openDisplay (nullptr);

    if (display == nullptr)
        return;

    // The ones that the framework looks up without creating them.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        if (const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay")))
            closeDisplay (display);

    if (library != nullptr)
        dlclose (library);
}
