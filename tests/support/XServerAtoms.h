#pragma once

/**
    Creates, on the X server named by DISPLAY, the atoms that a window manager would have created,
    and keeps them there while it lives.

    A virtual X server started on its own (as for the test runs) has no window manager, so atoms
    such as WM_PROTOCOLS do not exist there. The framework's window code (the host's and each
    plug-in's copy alike) looks them up without creating them and then sends requests naming
    atom 0, which the X library's default error handler answers by ending the process. On a
    desktop these atoms always exist. The connection stays open because a bare server forgets its
    atoms when its last client leaves.
    Does nothing without a display or without the X library.
*/
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* library = nullptr;
    void* display = nullptr;
};
