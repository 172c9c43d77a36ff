#include "state/StagedFile.h"
#include "state/FileKind.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifdef __linux__
    #include <linux/fs.h>
#endif

namespace
{
    juce::String shown (const std::string& path)
    {
        return FileKind::printable (path);
    }

    juce::String systemError (int error)
    {
        return juce::String (std::strerror (error));
    }

    /** The flags that make the system refuse to replace or remove a file whatever its
        permissions: "immutable" or "append-only" (Linux's chattr +i, +a), or an empty string. */
    juce::String unmovableFlag (int descriptor)
    {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
        int flags = 0;

        if (ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        {
            if ((flags & FS_IMMUTABLE_FL) != 0)
                return "immutable";

            if ((flags & FS_APPEND_FL) != 0)
                return "append-only";
        }
#else
        juce::ignoreUnused (descriptor);
#endif
        return {};
    }

    /** A descriptor closed when this goes. */
    struct Descriptor
    {
        int fd = -1;

        Descriptor() = default;
        explicit Descriptor (int d)
            : fd (d)
        {
        }
        Descriptor (Descriptor&& other) noexcept
            : fd (std::exchange (other.fd, -1))
        {
        }
        Descriptor& operator= (Descriptor&& other) noexcept
        {
            reset();
            fd = std::exchange (other.fd, -1);
            return *this;
        }
        ~Descriptor() { reset(); }

        void reset()
        {
            if (fd >= 0)
                close (fd);

            fd = -1;
        }
    };

    /** The temporary file: its descriptor and the first error of a write to it. */
    struct Sink
    {
        Descriptor file;
        juce::int64 position = 0;
        int error = 0;

        /** Writes through to the sink, so that a writer may own (and delete) it while the sink,
            which holds the file and its errors, stays with the StagedFile. */
        class Stream : public juce::OutputStream
        {
        public:
            explicit Stream (std::shared_ptr<Sink> s)
                : sink (std::move (s))
            {
            }

            void flush() override {}
            juce::int64 getPosition() override { return sink->position; }

            bool setPosition (juce::int64 newPosition) override
            {
                if (lseek (sink->file.fd, (off_t) newPosition, SEEK_SET) < 0)
                    return sink->fail (errno);

                sink->position = newPosition;
                return true;
            }

            bool write (const void* data, size_t numBytes) override
            {
                // A short write is continued: the next one says why it stopped (a full disk, a
                // file size limit).
                for (auto* bytes = static_cast<const char*> (data); numBytes > 0 && sink->error == 0;)
                {
                    const auto written = ::write (sink->file.fd, bytes, numBytes);

                    if (written < 0 && errno == EINTR)
                        continue;

                    if (written <= 0)
                        return sink->fail (written < 0 ? errno : ENOSPC);

                    bytes += written;
                    numBytes -= (size_t) written;
                    sink->position += written;
                }

                return sink->error == 0;
            }

        private:
            std::shared_ptr<Sink> sink;
        };

        bool fail (int why)
        {
            if (error == 0)
                error = why;

            return false;
        }
    };
}

struct StagedFile::PlatformWork final : StagedFile::Work
{
    PlatformWork (std::string targetPath, Options optionsToUse)
        : target (std::move (targetPath)), options (std::move (optionsToUse))
    {
    }

    std::string target;
    Options options;

    // Where the file goes: its real folder, open, and its name there.
    Descriptor folder;
    std::string name, temporary;
    std::shared_ptr<Sink> sink;

    void discard() override
    {
        sink.reset();

        if (! temporary.empty())
            unlinkat (folder.fd, temporary.c_str(), 0);

        temporary.clear();
    }

    /** Follows the target's links to the folder and name that are written, the folder resolved by
        the system (links and ".." as it sees them) and held open. */
    bool findPlace (juce::String& whyNot)
    {
        auto path = target;

        // Linux and the BSDs give up after 40 links as well.
        for (int links = 0; links <= 40; ++links)
        {
            const auto slash = path.rfind ('/');
            const auto folderPath = slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
            name = slash == std::string::npos ? path : path.substr (slash + 1);

            if (name.empty() || name == "." || name == "..")
            {
                whyNot = "it names a folder";
                return false;
            }

            const auto opened = ::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const auto error = errno;
            folder = Descriptor (opened);

            if (folder.fd < 0)
            {
                whyNot = error == ENOENT ? "the folder '" + shown (folderPath) + "' does not exist"
                                         : "cannot use the folder '" + shown (folderPath) + "': " + systemError (error);
                return false;
            }

            char link[PATH_MAX];
            const auto length = readlinkat (folder.fd, name.c_str(), link, sizeof (link) - 1);

            if (length < 0)
                return true;

            // A relative link leads on from the folder it is in, as the system follows it.
            const std::string linked (link, (size_t) length);
            char real[PATH_MAX];

            if (linked.front() == '/')
            {
                path = linked;
            }
            else if (realpath (folderPath.c_str(), real) != nullptr)
            {
                path = std::string (real) + "/" + linked;
            }
            else
            {
                whyNot = "cannot use the folder '" + shown (folderPath) + "': " + systemError (errno);
                return false;
            }
        }

        whyNot = "its symbolic links go round in a circle";
        return false;
    }

    /** Why the file there may not be replaced, or an empty string. */
    juce::String refusalOfExisting (const struct stat& info)
    {
        for (const auto& kept : options.filesToKeep)
        {
            struct stat keptInfo
            {
            };

            if (stat (kept.getFullPathName().toRawUTF8(), &keptInfo) == 0 && keptInfo.st_dev == info.st_dev && keptInfo.st_ino == info.st_ino)
                return "it is the same file as '" + kept.getFullPathName() + "', which is being read";
        }

        // A file that grants nobody write permission is protected from root as well, who may
        // write anything: as a copy by an ordinary user would find it.
        if (! options.replaceWriteProtected && ((info.st_mode & 0222) == 0 || faccessat (folder.fd, name.c_str(), W_OK, AT_EACCESS) != 0))
            return "it is write-protected";

        if (const Descriptor file (openat (folder.fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)); file.fd >= 0)
        {
            if (const auto flag = unmovableFlag (file.fd); flag.isNotEmpty())
                return "it is " + flag + ", so the system lets nobody replace it: " + systemError (EPERM);
        }

        if (const auto flag = unmovableFlag (folder.fd); flag.isNotEmpty())
            return "its folder is " + flag + ", so the system lets nobody replace a file in it: " + systemError (EPERM);

        // In a sticky folder (such as /tmp) only the owner of a file or of the folder may replace it.
        struct stat folderInfo
        {
        };

        if (fstat (folder.fd, &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0 && geteuid() != 0 && info.st_uid != geteuid()
            && folderInfo.st_uid != geteuid())
            return "it belongs to another user, in a sticky folder where only its owner may replace it: " + systemError (EPERM);

        return {};
    }

    std::unique_ptr<juce::OutputStream> open (juce::String& whyNot) override;
    juce::String getWriteError() const override;
    bool isOpen() const override { return sink != nullptr; }
    bool isStillWritten() const override { return sink.use_count() > 1; }
    bool finish (juce::String& whyNot) override;
};

StagedFile::StagedFile (const juce::File& targetFile, Options options)
    : StagedFile (targetFile.getFullPathName().toStdString(), std::move (options))
{
}

StagedFile::StagedFile (const std::string& targetPath, Options options)
    : work (std::make_unique<PlatformWork> (targetPath, std::move (options)))
{
}

std::unique_ptr<juce::OutputStream> StagedFile::PlatformWork::open (juce::String& whyNot)
{
    auto& w = *this;

    // What the name leads to, as the system follows it: this also sees through links that only
    // the system can follow (/dev/stdout to a pipe).
    if (const auto kind = FileKind::describeNonRegular (w.target); kind.isNotEmpty())
    {
        whyNot = "it is " + kind + ", not a regular file, and only a regular file is written over";
        return {};
    }

    if (! w.findPlace (whyNot))
        return {};

    if (const auto limit = fpathconf (w.folder.fd, _PC_NAME_MAX); limit > 0 && (long) w.name.size() > limit)
    {
        whyNot = "its name is longer than the " + juce::String ((juce::int64) limit) + " bytes its folder takes: " + systemError (ENAMETOOLONG);
        return {};
    }

    struct stat info
    {
    };
    mode_t mode = 0666;   // as any new file: the user's umask applies
    const auto exists = fstatat (w.folder.fd, w.name.c_str(), &info, 0) == 0;

    if (exists)
    {
        if (const auto refusal = w.refusalOfExisting (info); refusal.isNotEmpty())
        {
            whyNot = refusal;
            return {};
        }

        mode = info.st_mode & 0777;
    }
    else if (errno != ENOENT)
    {
        whyNot = systemError (errno);
        return {};
    }

    // Created with the old file's permissions, so that no one else can read it while it is written.
    auto created = std::make_shared<Sink>();

    do
    {
        w.temporary = temporaryName().toStdString();
        created->file = Descriptor (openat (w.folder.fd, w.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    } while (created->file.fd < 0 && errno == EEXIST);

    if (created->file.fd < 0)
    {
        whyNot = "cannot create a file in its folder: " + systemError (errno);
        w.temporary.clear();
        return {};
    }

    // The umask may have taken bits away that the old file has.
    if (exists)
        fchmod (created->file.fd, mode);

    w.sink = created;
    return std::make_unique<Sink::Stream> (created);
}

juce::String StagedFile::PlatformWork::getWriteError() const
{
    return sink != nullptr && sink->error != 0 ? "writing it failed: " + systemError (sink->error) : juce::String();
}

bool StagedFile::PlatformWork::finish (juce::String& whyNot)
{
    auto& w = *this;
    const auto fail = [&whyNot] (const juce::String& why)
    {
        whyNot = why;
        return false;
    };

    if (w.sink->error != 0)
        return fail ("writing it failed: " + systemError (w.sink->error));

    // Some file systems report a full disk only when the file is closed.
    if (close (std::exchange (w.sink->file.fd, -1)) != 0)
        return fail ("writing it failed: " + systemError (errno));

    w.sink.reset();

    if (renameat (w.folder.fd, w.temporary.c_str(), w.folder.fd, w.name.c_str()) != 0)
        return fail ("cannot move the finished file into place: " + systemError (errno));

    w.temporary.clear();
    return true;
}
