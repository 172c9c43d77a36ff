/*
 * Finds the leftovers with a wildcard made of prefix and suffix, in the folder itself and not
 * below it; only files actually deleted are reported.
 */
#include "standalone/SettingsLeftovers.h"

namespace SettingsLeftovers
{
    juce::StringArray remove (const juce::File& folder, const std::string& prefix, const std::string& suffix)
    {
        juce::StringArray removed;
        const auto pattern = juce::String::fromUTF8 (prefix.c_str()) + "*" + juce::String::fromUTF8 (suffix.c_str());

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::no))
            if (! file.isSymbolicLink() && file.deleteFile())
                removed.add (file.getFullPathName());

        return removed;
    }
}
