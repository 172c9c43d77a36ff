/*
 * Names what a path leads to from its status alone; nothing is opened, so a pipe cannot make it
 * wait.
 */
#include "state/FileKind.h"

#include <sys/stat.h>

juce::String FileKind::describeNonRegular (const juce::File& file)
{
    return describeNonRegular (file.getFullPathName().toStdString());
}

juce::String FileKind::describeNonRegular (const std::string& path)
{
    struct stat info
    {
    };

    // A failed stat, whatever its cause, gives the same empty string as a regular file.
    if (stat (path.c_str(), &info) != 0 || S_ISREG (info.st_mode))
        return {};

    if (S_ISDIR (info.st_mode))
        return "a folder";

    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "a device";

    if (S_ISFIFO (info.st_mode))
        return "a pipe";

    if (S_ISSOCK (info.st_mode))
        return "a socket";

    return "not a regular file";
}
