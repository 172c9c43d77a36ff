#include "state/StagedFile.h"
#include "state/FileKind.h"

#include <windows.h>

namespace
{
    const DWORD keptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

    DWORD attributesOf (const juce::File& file)
    {
        return GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    }

    void setAttributes (const juce::File& file, DWORD attributes)
    {
        SetFileAttributesW (file.getFullPathName().toWideCharPointer(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    }

    bool followLinks (const juce::File& file, juce::File& result, juce::String& whyNot)
    {
        result = file;

        for (int links = 0; result.isSymbolicLink(); ++links)
        {
            if (links == 40)
            {
                whyNot = "its symbolic links go round in a circle";
                return false;
            }

            result = result.getLinkedTarget();
        }

        if (! result.getParentDirectory().isDirectory())
        {
            whyNot = "the folder '" + result.getParentDirectory().getFullPathName() + "' does not exist";
            return false;
        }

        return true;
    }

    bool isWriteProtected (const juce::File& file)
    {
        const auto attributes = attributesOf (file);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        // The volume and the file's index on it, as the device and inode elsewhere.
        const auto identify = [] (const juce::File& file, BY_HANDLE_FILE_INFORMATION& info)
        {
            const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

            if (handle == INVALID_HANDLE_VALUE)
                return false;

            const auto known = GetFileInformationByHandle (handle, &info) != 0;
            CloseHandle (handle);
            return known;
        };

        BY_HANDLE_FILE_INFORMATION first {}, second {};
        return identify (a, first) && identify (b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
            && first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
    }

    /** Puts a finished file in the place of another in one step, or leaves both as they were:
        a rename within the folder that replaces the target and fails as a whole when the target
        is held open or read-only. The framework's own replacement keeps backup copies when it
        fails, and retries with pauses. */
    bool replaceInOneStep (const juce::File& target, const juce::File& finished)
    {
        return MoveFileExW (finished.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
            != 0;
    }

    bool replaceKeepingPermissions (const juce::File& target, const juce::File& finished)
    {
        const auto attributes = attributesOf (target);

        if (attributes == INVALID_FILE_ATTRIBUTES)
            return replaceInOneStep (target, finished);

        // A read-only file cannot be replaced: the finished file takes the attribute instead, and
        // the old one gets it back if the replacement fails.
        setAttributes (finished, attributes & keptAttributes);
        setAttributes (target, attributes & ~(DWORD) FILE_ATTRIBUTE_READONLY);

        if (replaceInOneStep (target, finished))
            return true;

        setAttributes (target, attributes);
        setAttributes (finished, FILE_ATTRIBUTE_NORMAL);   // so that it can be removed
        return false;
    }
}

namespace
{
    /** The temporary file's stream, and how long the file must be for everything written to be in it. */
    struct Sink
    {
        explicit Sink (const juce::File& file)
            : stream (file)
        {
        }

        /** Writes through to the sink, so that a writer may own (and delete) it while the sink,
            which holds the file and its errors, stays with the StagedFile. */
        class Stream : public juce::OutputStream
        {
        public:
            explicit Stream (std::shared_ptr<Sink> s)
                : sink (std::move (s))
            {
            }

            void flush() override { sink->stream.flush(); }
            bool setPosition (juce::int64 position) override { return sink->stream.setPosition (position); }
            juce::int64 getPosition() override { return sink->stream.getPosition(); }

            bool write (const void* data, size_t numBytes) override
            {
                // Where the file should end: a short write does not move the stream as far.
                sink->extent = juce::jmax (sink->extent, sink->stream.getPosition() + (juce::int64) numBytes);
                return sink->stream.write (data, numBytes);
            }

        private:
            std::shared_ptr<Sink> sink;
        };

        juce::FileOutputStream stream;
        juce::int64 extent = 0;
    };
}

struct StagedFile::PlatformWork final : StagedFile::Work
{
    PlatformWork (juce::File targetFile, Options optionsToUse)
        : target (std::move (targetFile)), options (std::move (optionsToUse))
    {
    }

    juce::File target, destination, temporary;
    Options options;
    std::shared_ptr<Sink> sink;

    void discard() override
    {
        sink.reset();

        if (temporary != juce::File())
            temporary.deleteFile();

        temporary = juce::File();
    }

    std::unique_ptr<juce::OutputStream> open (juce::String& whyNot) override;
    juce::String getWriteError() const override;
    bool isOpen() const override { return sink != nullptr; }
    bool isStillWritten() const override { return sink.use_count() > 1; }
    bool finish (juce::String& whyNot) override;
};

StagedFile::StagedFile (const juce::File& targetFile, Options options)
    : work (std::make_unique<PlatformWork> (targetFile, std::move (options)))
{
}

StagedFile::StagedFile (const std::string& targetPath, Options options)
    : StagedFile (juce::File (juce::String::fromUTF8 (targetPath.c_str())), std::move (options))
{
}

std::unique_ptr<juce::OutputStream> StagedFile::PlatformWork::open (juce::String& whyNot)
{
    auto& w = *this;

    if (! followLinks (w.target, w.destination, whyNot))
        return {};

    if (const auto kind = FileKind::describeNonRegular (w.destination); kind.isNotEmpty())
    {
        whyNot = "it is " + kind + ", not a regular file, and only a regular file is written over";
        return {};
    }

    for (const auto& kept : w.options.filesToKeep)
    {
        if (w.destination.existsAsFile() && isSameFile (w.destination, kept))
        {
            whyNot = "it is the same file as '" + kept.getFullPathName() + "', which is being read";
            return {};
        }
    }

    if (! w.options.replaceWriteProtected && w.destination.existsAsFile() && isWriteProtected (w.destination))
    {
        whyNot = "it is write-protected";
        return {};
    }

    do
        w.temporary = w.destination.getSiblingFile (temporaryName());
    while (w.temporary.exists());

    w.sink = std::make_shared<Sink> (w.temporary);

    if (w.sink->stream.failedToOpen())
    {
        whyNot = "cannot create a file in its folder: " + w.sink->stream.getStatus().getErrorMessage();
        w.discard();
        return {};
    }

    return std::make_unique<Sink::Stream> (w.sink);
}

juce::String StagedFile::PlatformWork::getWriteError() const
{
    return sink != nullptr && sink->stream.getStatus().failed() ? sink->stream.getStatus().getErrorMessage() : juce::String();
}

bool StagedFile::PlatformWork::finish (juce::String& whyNot)
{
    auto& w = *this;
    const auto fail = [&whyNot] (const juce::String& why)
    {
        whyNot = why;
        return false;
    };

    w.sink->stream.flush();
    const auto status = w.sink->stream.getStatus();
    const auto extent = w.sink->extent;
    w.sink.reset();

    if (status.failed())
        return fail (status.getErrorMessage());

    // A short write (a full disk, a file size limit) is not always reported as an error.
    if (w.temporary.getSize() != extent)
        return fail ("the file could not be written completely (is the disk full?)");

    if (! replaceKeepingPermissions (w.destination, w.temporary))
        return fail ("cannot move the finished file into place");

    w.temporary = juce::File();
    return true;
}
