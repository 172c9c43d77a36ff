#pragma once

#include <juce_core/juce_core.h>

/** What is at a path, as far as reading or replacing a file there is concerned. One file per
    platform (FileKind_posix.cpp, FileKind_windows.cpp). */
namespace FileKind
{
    /** What is at `file` (its symbolic links followed) when that is neither a regular file nor
        nothing: "a folder", "a device", "a pipe", "a socket" or "not a regular file"; an empty
        string for a regular file or nothing at all. Opening a pipe to read waits for a writer,
        and a device can be endless, so readers ask first. */
    juce::String describeNonRegular (const juce::File& file);
}
