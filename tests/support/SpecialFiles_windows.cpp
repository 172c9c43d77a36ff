/*
 * Answers the same calls with what Windows offers: hard links and permissions go through the file
 * system, while pipes, sockets and the device report that they are not there. BoundSocket leaves
 * its descriptor at -1, so isBound() is false.
 */
#include "tests/support/SpecialFiles.h"

#include <windows.h>

// Windows keeps its pipes and devices outside the folders of a disk, so none can stand where a
// file is written.
namespace SpecialFiles
{
    bool makePipe (const juce::File&)
    {
        return false;
    }
    BoundSocket::BoundSocket (const juce::File&) {}
    BoundSocket::~BoundSocket() {}

    juce::File device()
    {
        return {};
    }

    bool makeHardLink (const juce::File& existing, const juce::File& link)
    {
        // CreateHardLinkW takes the new name first and the existing file second, the reverse of
        // the POSIX call.
        return CreateHardLinkW (link.getFullPathName().toWideCharPointer(), existing.getFullPathName().toWideCharPointer(), nullptr) != 0;
    }

    int permissionsOf (const juce::File& file)
    {
        const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());

        if (attributes == INVALID_FILE_ATTRIBUTES)
            return -1;

        return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    }

    bool setPermissions (const juce::File& file, int mode)
    {
        // 0200 is the owner's write bit: 0644 has it and clears the read-only attribute, 0444
        // lacks it and sets the attribute.
        return file.setReadOnly ((mode & 0200) == 0);
    }

    juce::String whyNotAvailable()
    {
        return "Windows has no pipes or sockets among the files of a folder";
    }

    juce::String whyLinksMayBeRefused()
    {
        return "making symbolic links on Windows needs developer mode or administrator rights";
    }
}
