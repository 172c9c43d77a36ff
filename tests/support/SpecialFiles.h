#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <memory>

/**
    Things at a path that are not plain regular files, for the tests of what may be written over:
    pipes, sockets, devices, hard links and permissions. One file per platform
    (SpecialFiles_posix.cpp, SpecialFiles_windows.cpp); where a platform has no such thing among
    the files of a folder, making one fails and the test says so.
*/
namespace SpecialFiles
{
    /** Makes a named pipe (FIFO) at `file`. */
    bool makePipe (const juce::File& file);

    /** A socket bound to a path while this object lives; the path is removed with it (the
        framework's removal of a folder leaves a socket in it). */
    class BoundSocket
    {
    public:
        explicit BoundSocket (const juce::File& file);
        ~BoundSocket();

        bool isBound() const noexcept { return descriptor >= 0; }

    private:
        int descriptor = -1;
        std::string path;
        JUCE_DECLARE_NON_COPYABLE (BoundSocket)
    };

    /** A device that stands among files (/dev/null), or nothing where there is none. */
    juce::File device();

    /** Makes `link` a second name of the existing file `existing`. */
    bool makeHardLink (const juce::File& existing, const juce::File& link);

    /** A file's permissions as POSIX mode bits (0644...); on Windows 0444 for a read-only file,
        0666 otherwise. setPermissions takes the same (on Windows only the owner's write bit counts). */
    int permissionsOf (const juce::File& file);
    bool setPermissions (const juce::File& file, int mode);

    /** Why this platform cannot make pipes and sockets among files, or an empty string. */
    juce::String whyNotAvailable();

    /** Why making a symbolic link may be refused to an ordinary user on this platform, or an
        empty string where it never is. */
    juce::String whyLinksMayBeRefused();
}
