#include "FileReplacement.h"

#include <windows.h>

bool FileReplacement::replace (const juce::File& target, const juce::File& finished)
{
    // A rename within a volume that replaces the target in one step, and fails as a whole when
    // the target is held open or read-only.
    return MoveFileExW (finished.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
}
