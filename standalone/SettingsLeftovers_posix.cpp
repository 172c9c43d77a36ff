/*
 * Lists the folder through one open handle and checks and deletes each match relative to it, so a
 * folder renamed or replaced meanwhile does not redirect the deletion. A folder that cannot be
 * opened gives an empty list.
 */
#include "standalone/SettingsLeftovers.h"
#include "state/FileKind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsLeftovers
{
    juce::StringArray remove (const juce::File& folder, const std::string& prefix, const std::string& suffix)
    {
        juce::StringArray removed;
        const auto folderPath = folder.getFullPathName().toStdString();
        const auto folderHandle = open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (folderHandle < 0)
            return removed;

        auto* listing = fdopendir (folderHandle);

        if (listing == nullptr)
        {
            // Once fdopendir succeeds the listing owns the handle and closedir closes it; here it
            // must be closed by hand.
            close (folderHandle);
            return removed;
        }

        while (const auto* entry = readdir (listing))
        {
            const std::string name (entry->d_name);

            // The length test keeps prefix and suffix from overlapping ("ab" and "bc" would both
            // fit "abc") and the subtraction below from wrapping.
            if (name.size() < prefix.size() + suffix.size() || name.compare (0, prefix.size(), prefix) != 0
                || name.compare (name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;

            // Removed by the name as listed, in the folder as opened: never through a link.
            struct stat info;

            if (fstatat (folderHandle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode)
                && unlinkat (folderHandle, name.c_str(), 0) == 0)
                removed.add (FileKind::printable (folderPath + "/" + name));
        }

        closedir (listing);
        return removed;
    }
}
