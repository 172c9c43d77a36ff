#include "SpecialFiles.h"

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
        : descriptor (socket (AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);

        if (descriptor >= 0 && bind (descriptor, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            close (descriptor);
            descriptor = -1;
        }
    }

    BoundSocket::~BoundSocket()
    {
        if (descriptor >= 0)
            close (descriptor);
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
