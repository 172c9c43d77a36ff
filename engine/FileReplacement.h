#pragma once

#include <juce_core/juce_core.h>

/**
    Puts a finished file in the place of another in one step: afterwards `target` holds what
    `finished` held and `finished` is gone; if that cannot be done, both stay as they were and
    nothing else is left behind. Both must be in the same folder. Windows only
    (FileReplacement_windows.cpp): the framework's own replacement there keeps backup copies when
    it fails, and retries with pauses; StagedFile_posix.cpp renames within the folder it holds.
*/
namespace FileReplacement
{
    bool replace (const juce::File& target, const juce::File& finished);
}
