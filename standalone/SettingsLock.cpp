/*
 * Readies the settings' folder, parents included, so that a lock file can go there, and returns
 * the reason when it cannot.
 */
#include "standalone/SettingsLock.h"

juce::String SettingsLock::prepareFolder (const juce::File& settingsFile)
{
    const auto folder = settingsFile.getParentDirectory();

    if (folder.exists() && ! folder.isDirectory())
        return folder.getFullPathName() + " is not a folder";

    if (const auto made = folder.createDirectory(); made.failed())
        return "its folder cannot be made (" + made.getErrorMessage() + ")";

    return {};
}
