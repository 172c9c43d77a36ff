#include "StagedFile.h"
#include "FileKind.h"
#include "FileReplacement.h"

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

    bool replaceKeepingPermissions (const juce::File& target, const juce::File& finished)
    {
        const auto attributes = attributesOf (target);

        if (attributes == INVALID_FILE_ATTRIBUTES)
            return FileReplacement::replace (target, finished);

        // A read-only file cannot be replaced: the finished file takes the attribute instead, and
        // the old one gets it back if the replacement fails.
        setAttributes (finished, attributes & keptAttributes);
        setAttributes (target, attributes & ~(DWORD) FILE_ATTRIBUTE_READONLY);

        if (FileReplacement::replace (target, finished))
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

struct StagedFile::Work
{
    juce::File target, destination, temporary;
    Options options;
    std::shared_ptr<Sink> sink;

    void discard()
    {
        sink.reset();

        if (temporary != juce::File())
            temporary.deleteFile();

        temporary = juce::File();
    }
};

StagedFile::StagedFile (const juce::File& targetFile, Options options)
    : work (new Work { targetFile, {}, {}, std::move (options), {} })
{
}

StagedFile::StagedFile (const std::string& targetPath, Options options)
    : StagedFile (juce::File (juce::String::fromUTF8 (targetPath.c_str())), std::move (options))
{
}

StagedFile::~StagedFile()
{
    work->discard();
}

std::unique_ptr<juce::OutputStream> StagedFile::open (juce::String& whyNot)
{
    auto& w = *work;
    w.discard();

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

    // A hidden name of ten bytes: every file system takes names of up to fourteen.
    auto& random = juce::Random::getSystemRandom();

    do
        w.temporary = w.destination.getSiblingFile (".~" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8));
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

juce::String StagedFile::getWriteError() const
{
    return work->sink != nullptr && work->sink->stream.getStatus().failed() ? work->sink->stream.getStatus().getErrorMessage() : juce::String();
}

bool StagedFile::commit (juce::String& whyNot)
{
    auto& w = *work;
    const auto fail = [&w, &whyNot] (const juce::String& why)
    {
        whyNot = why;
        w.discard();
        return false;
    };

    if (w.sink == nullptr)
        return fail ("the file was never opened");

    // A writer that still holds the stream would write after the file is in place. The file,
    // held open, is removed by the destructor.
    if (w.sink.use_count() > 1)
    {
        whyNot = "the file is still being written";
        return false;
    }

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
