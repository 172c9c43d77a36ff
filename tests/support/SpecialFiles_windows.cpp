#include "SpecialFiles.h"

// Windows keeps its pipes and devices outside the folders of a disk, so none can stand where a
// file is written.
namespace SpecialFiles
{
    bool makePipe (const juce::File&)                    { return false; }
    BoundSocket::BoundSocket (const juce::File&)         {}
    BoundSocket::~BoundSocket()                          {}

    juce::String whyNotAvailable()
    {
        return "Windows has no pipes or sockets among the files of a folder";
    }

    juce::String whyLinksMayBeRefused()
    {
        return "making symbolic links on Windows needs developer mode or administrator rights";
    }
}
