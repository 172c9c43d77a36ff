#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <string>

/**
    A file written in full or not at all: the bytes go to a temporary file beside the target,
    and commit() checks them and puts them in the target's place in one step.
    Whatever fails, the old file stays as it was and no temporary file is left behind.

    The target is named by the bytes of its path, as the system takes them: its symbolic links
    and its folder (links and "..") are resolved by the file system, never as text. A link is
    followed, and stays a link. Only a regular file or nothing is written over; a write-protected
    file only when the options allow it; never one of `filesToKeep` (the files being read, however
    they are reached). open() makes every check that can be made before anything is written (the
    name's length, the folder, permission to replace, a file the system will not let go), and
    every failure names its cause as the system gives it.

    The new file gets the old one's permission bits (read, write, execute) from the moment it is
    created, so a private file is never readable by others on the way; it belongs to whoever
    writes it, and set-id bits are not carried over. The temporary name is short enough for any
    file system, so it fits wherever the target's name fits.

    What every platform does alike is in StagedFile.cpp; how a file is checked, created and put
    in place is the platform's (StagedFile_posix.cpp, StagedFile_windows.cpp).
*/
class StagedFile
{
public:
    struct Options
    {
        bool replaceWriteProtected = false;
        juce::Array<juce::File> filesToKeep;
    };

    explicit StagedFile (const juce::File& targetFile)
        : StagedFile (targetFile, Options())
    {
    }
    StagedFile (const juce::File& targetFile, Options options);

    /** A target named by the bytes of its path (on Windows, UTF-8), for names that are not text. */
    StagedFile (const std::string& targetPath, Options options);

    ~StagedFile();

    /** Checks the target and creates the temporary file. Returns the stream that writes it, or
        nullptr with the reason in `whyNot`. The stream may be handed to a writer that owns it;
        it must be gone before commit(). */
    std::unique_ptr<juce::OutputStream> open (juce::String& whyNot);

    /** Why a write to the stream failed (the system's reason), or an empty string while none has. */
    juce::String getWriteError() const;

    /** Checks that everything written reached the disk, then replaces the target. False, with
        the reason in `whyNot`, if that could not be done; the target is then untouched. */
    bool commit (juce::String& whyNot);

private:
    /** The platform's part: its state and the steps that differ. */
    struct Work
    {
        virtual ~Work() = default;

        /** Forgets the stream and removes the temporary file, if there is one. */
        virtual void discard() = 0;

        /** The checks, and the temporary file created; open() has discarded what was there. */
        virtual std::unique_ptr<juce::OutputStream> open (juce::String& whyNot) = 0;

        virtual juce::String getWriteError() const = 0;

        /** Whether open() made a stream, and whether a writer still holds it. */
        virtual bool isOpen() const = 0;
        virtual bool isStillWritten() const = 0;

        /** Checks that everything written reached the disk and puts the file in place; on failure
            commit() discards it. */
        virtual bool finish (juce::String& whyNot) = 0;
    };

    struct PlatformWork;   // StagedFile_posix.cpp, StagedFile_windows.cpp

    /** A hidden temporary name of ten bytes (".~" and eight hex digits): every file system takes
        names of up to fourteen, so it fits wherever the target's name fits. */
    static juce::String temporaryName();

    std::unique_ptr<Work> work;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};
