#pragma once

#include <juce_core/juce_core.h>

/**
    Removes the temporary files that an interrupted write of the settings left beside them. The
    framework's own listing of a folder reads past the end of a name that is not UTF-8 when the
    name matches its wildcard, so on POSIX the folder is listed here by the names' bytes and each
    file is removed by its name as listed. Windows' names are UTF-16, which the framework lists
    whole (SettingsLeftovers_posix.cpp, SettingsLeftovers_windows.cpp).
*/
namespace SettingsLeftovers
{
    /** Removes each regular file in `folder` whose name starts with `prefix` and ends with
        `suffix` (a link or a folder of that name is left alone); gives the path of each one
        removed, as text for a message. */
    juce::StringArray remove (const juce::File& folder, const std::string& prefix, const std::string& suffix);
}
