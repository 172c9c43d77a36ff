#pragma once

#include "standalone/SettingsLock.h"

#include <juce_data_structures/juce_data_structures.h>

/**
    The standalone's settings (device setup, window position, the stored state, the last state
    file) and their file, which the framework would read whole and write without a word about
    failures. The framework's window gets our values (getValues()) and never opens the file.

    At start it reads the file through SettingsDocument's door: a file that cannot be read safely
    (not a regular file, too large, markup no settings file has) is set aside, renamed beside
    itself and never deleted; unknown or oversized values are dropped; a stored state that the
    processor refuses is set aside beside the file as a state file. At quit it writes them, if
    they changed, through StagedFile like every other file: links followed, permissions kept, a
    write-protected file left alone, failures told.

    Only the instance that holds the settings' lock (SettingsLock) tidies, sets aside or stores
    anything: another one plays from the settings but never writes them, and says so. What it
    does, it says on standard error.
*/
class SettingsGuard
{
public:
    explicit SettingsGuard (const juce::File& settingsFile);

    /** The values the framework's window reads and writes. */
    juce::PropertySet& getValues() noexcept { return values; }

    /** Whether this instance does not store the settings (another Velmora holds them, or the lock cannot be taken). */
    bool isReadOnly() const noexcept { return ! lock.isHeld(); }

    /** What to tell the user in the window about the settings, or an empty string. */
    juce::String getNotice() const;

    /** At quit, once the framework is done with the values: writes them if they changed, and
        says so on standard error when that fails (or that they are not stored at all). */
    void storeAtQuit();

private:
    void removeLeftovers();
    void load();
    bool setAside (const juce::String& problem);
    void setAsideRefusedState();

    juce::File file;
    SettingsLock lock;
    juce::PropertySet values;
    juce::MemoryBlock textAsRead;

    JUCE_DECLARE_NON_COPYABLE (SettingsGuard)
};
