#include "StagedFile.h"
#include "FileReplacement.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The path with its folder resolved through the file system (links and ".." as the system
        sees them, not as text), or an empty string if the folder does not exist. */
    std::string inRealFolder (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        const auto folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
        char resolved[PATH_MAX];

        if (realpath (folder.c_str(), resolved) == nullptr)
            return {};

        const std::string prefix (resolved);
        return (prefix == "/" ? "" : prefix) + "/" + path.substr (slash + 1);
    }
}

bool StagedFile::followLinks (const juce::File& file, juce::File& result, juce::String& whyNot)
{
    auto path = file.getFullPathName().toStdString();

    // Linux and the BSDs give up after 40 links as well.
    for (int links = 0; links <= 40; ++links)
    {
        const auto resolved = inRealFolder (path);

        if (resolved.empty())
        {
            whyNot = "the folder '" + juce::File (path).getParentDirectory().getFullPathName() + "' does not exist";
            return false;
        }

        char link[PATH_MAX];
        const auto length = readlink (resolved.c_str(), link, sizeof (link) - 1);

        if (length < 0)
        {
            result = juce::File (resolved);
            return true;
        }

        const std::string linked (link, (size_t) length);
        path = linked.front() == '/' ? linked : resolved.substr (0, resolved.rfind ('/') + 1) + linked;
    }

    whyNot = "its symbolic links go round in a circle";
    return false;
}

bool StagedFile::isWriteProtected (const juce::File& file)
{
    // A file that grants nobody write permission is protected from root as well, who may write
    // anything: as a copy by an ordinary user would find it.
    struct stat info
    {
    };
    const auto path = file.getFullPathName().toRawUTF8();
    return stat (path, &info) == 0 && ((info.st_mode & 0222) == 0 || access (path, W_OK) != 0);
}

bool StagedFile::isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second {};
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

bool StagedFile::replaceKeepingPermissions (const juce::File& target, const juce::File& finished)
{
    struct stat info
    {
    };

    if (stat (target.getFullPathName().toRawUTF8(), &info) == 0 && chmod (finished.getFullPathName().toRawUTF8(), info.st_mode & 0777) != 0)
        return false;

    return FileReplacement::replace (target, finished);
}
