#pragma once

#include <juce_core/juce_core.h>
#include <memory>

/**
    A file written in full or not at all: the bytes go to a temporary file beside the target,
    and commit() checks them and puts them in the target's place in one step (FileReplacement).
    Whatever fails, the old file stays as it was and no temporary file is left behind.

    The target is where its symbolic links lead, its folder resolved through the file system (a
    link is followed, and stays a link). Only a regular file or nothing is written over; a
    write-protected file only when the options allow it; never one of `filesToKeep` (the files
    being read, however they are reached). A replaced file keeps its permissions. The temporary
    name is short enough for any file system, so it fits wherever the target's name fits.

    The platform's part (links, kinds of file, permissions, file identity) is in
    StagedFile_posix.cpp and StagedFile_windows.cpp.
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
    ~StagedFile();

    /** Checks the target and creates the temporary file. Returns the stream that writes it, or
        nullptr with the reason in `whyNot`. The stream may be handed to a writer that owns it;
        it must be gone before commit(). */
    std::unique_ptr<juce::OutputStream> open (juce::String& whyNot);

    /** Checks that everything written reached the disk, then replaces the target. False, with
        the reason in `whyNot`, if that could not be done; the target is then untouched. */
    bool commit (juce::String& whyNot);

private:
    struct Sink;

    void discard();

    // The platform's part.
    static bool followLinks (const juce::File& target, juce::File& destination, juce::String& whyNot);
    static bool isWriteProtected (const juce::File& file);
    static bool isSameFile (const juce::File& a, const juce::File& b);
    static bool replaceKeepingPermissions (const juce::File& target, const juce::File& finished);

    juce::File target, destination, temporary;
    Options options;
    std::shared_ptr<Sink> sink;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};
