#include "FileReplacement.h"

#include <cstdio>

bool FileReplacement::replace (const juce::File& target, const juce::File& finished)
{
    // rename() replaces the target in one step within a file system.
    return std::rename (finished.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
