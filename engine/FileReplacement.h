#pragma once

#include <juce_core/juce_core.h>

/**
    Puts a finished file in the place of another in one step: afterwards `target` holds what
    `finished` held and `finished` is gone; if that cannot be done, both stay as they were and
    nothing else is left behind. Both must be in the same folder. One file per platform
    (FileReplacement_posix.cpp, FileReplacement_windows.cpp): the framework's own replacement on
    Windows keeps backup copies when it fails, and retries with pauses.
*/
namespace FileReplacement
{
    bool replace (const juce::File& target, const juce::File& finished);
}
