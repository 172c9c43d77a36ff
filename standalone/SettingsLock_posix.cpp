/*
 * Takes an exclusive advisory lock on a file beside the settings file, so that a second process on
 * the same settings finds it taken. The constructor stops at the first failing step and leaves the
 * reason in `problem`; `held` is set only at the end. The lock lives in the open descriptor, which
 * the destructor closes.
 */
#include "standalone/SettingsLock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String systemError (int error)
    {
        return juce::String (std::strerror (error));
    }

    /** The lock file's path: beside the file that `settingsFile` leads to, resolved by the file
        system (a missing file by its folder). Empty, with `problem` set, when neither resolves. */
    std::string lockPathFor (const juce::File& settingsFile, juce::String& problem)
    {
        char resolved[PATH_MAX];
        const auto path = std::string (settingsFile.getFullPathName().toRawUTF8());

        // A link /a/s to /b/s gives /b/s.lock, so both names meet at one lock.
        if (realpath (path.c_str(), resolved) != nullptr)
            return std::string (resolved) + ".lock";

        const auto folder = std::string (settingsFile.getParentDirectory().getFullPathName().toRawUTF8());

        if (realpath (folder.c_str(), resolved) != nullptr)
            return std::string (resolved) + "/" + settingsFile.getFileName().toStdString() + ".lock";

        problem = "its folder cannot be reached (" + systemError (errno) + ")";
        return {};
    }
}

SettingsLock::SettingsLock (const juce::File& settingsFile)
{
    problem = prepareFolder (settingsFile);

    if (problem.isNotEmpty())
        return;

    const auto path = lockPathFor (settingsFile, problem);

    if (path.empty())
        return;

    // Never through a link, never someone else's file, never shared with another program.
    const auto fd = open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);

    if (fd < 0)
    {
        problem = "the lock file " + juce::String (path) + " cannot be opened (" + systemError (errno) + ")";
        return;
    }

    struct stat status
    {
    };

    // Checked on the descriptor, not the path, so the answer is about the very file that was
    // opened.
    if (fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode) || status.st_uid != geteuid())
    {
        problem = "the lock file " + juce::String (path) + " is not a regular file of this user";
        close (fd);
        return;
    }

    if (flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Copied first, since building the message or closing may change errno.
        const auto error = errno;
        heldByAnother = error == EWOULDBLOCK;
        problem = heldByAnother ? juce::String ("another Velmora holds it")
                                : "the lock file " + juce::String (path) + " cannot be locked (" + systemError (error) + ")";
        close (fd);
        return;
    }

    handle = fd;
    held = true;
}

SettingsLock::~SettingsLock()
{
    // Closing releases the lock. The lock file stays on disk, so later runs lock the same file.
    if (handle >= 0)
        close ((int) handle);
}
