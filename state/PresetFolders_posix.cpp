#include "state/PresetFolders.h"

juce::File PresetFolders::firstFolder()
{
    // The framework reads the XDG documents folder from ~/.config/user-dirs.dirs and falls back to
    // ~/Documents, which may not exist.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
