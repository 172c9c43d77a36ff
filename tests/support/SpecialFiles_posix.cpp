/*
 * Makes and inspects special files through POSIX calls, turning each result into a bool, a mode or
 * -1. A BoundSocket ties a descriptor to its path: once constructed, a descriptor of zero or more
 * means that the bind succeeded, and the destructor relies on that before it removes the path.
 */
#include "tests/support/SpecialFiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace SpecialFiles
{
    bool makePipe (const juce::File& file)
    {
        return mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    BoundSocket::BoundSocket (const juce::File& file)
        : descriptor (socket (AF_UNIX, SOCK_STREAM, 0)),
          path (file.getFullPathName().toStdString())
    {
        if (descriptor < 0)
            return;

        sockaddr_un address {};
        address.sun_family = AF_UNIX;

        // A path longer than the address holds is not bound at all, rather than cut short.
        if (path.size() < sizeof (address.sun_path))
        {
            // The extra byte is the terminating zero, for which the strict comparison above leaves
            // room: where sun_path has 108 bytes, the longest path is 107.
            std::memcpy (address.sun_path, path.c_str(), path.size() + 1);

            if (bind (descriptor, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
                return;
        }

        close (descriptor);
        // A path that is too long and a failed bind both end here. With -1 the destructor neither
        // closes the descriptor again nor unlinks a path that this object did not create.
        descriptor = -1;
    }

    BoundSocket::~BoundSocket()
    {
        if (descriptor >= 0)
        {
            close (descriptor);
            unlink (path.c_str());
        }
    }

    juce::File device()
    {
        return juce::File ("/dev/null");
    }

    bool makeHardLink (const juce::File& existing, const juce::File& link)
    {
        return ::link (existing.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
    }

    int permissionsOf (const juce::File& file)
    {
        struct stat info
        {
        };
        // The mask drops the file type bits, so a regular file with st_mode 0100644 gives 0644.
        // stat follows symbolic links, so a link reports the mode of its target.
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    }

    bool setPermissions (const juce::File& file, int mode)
    {
        return chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode) == 0;
    }

    juce::String whyNotAvailable()
    {
        return {};
    }

    juce::String whyLinksMayBeRefused()
    {
        return {};
    }
}
