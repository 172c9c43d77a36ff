#pragma once

#include <juce_core/juce_core.h>
#include <string>

/** What is at a path, as far as reading or replacing a file there is concerned. One file per
    platform (FileKind_posix.cpp, FileKind_windows.cpp). */
namespace FileKind
{
    /** What is at `file` (its symbolic links followed) when that is neither a regular file nor
        nothing: "a folder", "a device", "a pipe", "a socket" or "not a regular file"; an empty
        string for a regular file or nothing at all. Opening a pipe to read waits for a writer,
        and a device can be endless, so readers ask first. */
    juce::String describeNonRegular (const juce::File& file);

    /** The same for a path given as the bytes the system takes (on Windows, UTF-8). */
    juce::String describeNonRegular (const std::string& path);

    /** A path's bytes as text for a message, on one line: as they are when they are UTF-8,
        otherwise with each byte that is not part of a UTF-8 character shown as \xNN; control
        characters (a newline in a name) are shown as \xNN either way. */
    inline juce::String printable (const std::string& path)
    {
        const auto isControl = [] (juce::juce_wchar c) { return c < 0x20 || c == 0x7f; };

        if (juce::CharPointer_UTF8::isValidString (path.c_str(), (int) path.size()) && path.find ('\0') == std::string::npos)
        {
            juce::String text;

            for (const auto c : juce::String::fromUTF8 (path.c_str(), (int) path.size()))
                text += isControl (c) ? "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2) : juce::String::charToString (c);

            return text;
        }

        juce::String text;

        for (const auto byte : path)
        {
            const auto value = (unsigned char) byte;

            if (value < 0x80 && ! isControl (value))
                text += juce::String::charToString ((juce::juce_wchar) value);
            else
                text += "\\x" + juce::String::toHexString ((int) value).paddedLeft ('0', 2);
        }

        return text;
    }
}
