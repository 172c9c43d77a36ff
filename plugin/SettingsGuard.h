#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    Guards the standalone's settings file (device setup, window position, the last state), which
    the framework reads whole at start and writes at quit without a word about failures.

    Made before anything reads the file, it sets aside a file that cannot be read safely (not a
    regular file, larger than any settings can be, or with markup no settings file has): it is
    renamed beside itself, never deleted, and the application starts at its defaults. It holds
    the settings for this process: a second Velmora on the same settings plays from them but
    never writes them, so that neither overwrites the other's state. What it does, it says on
    standard error.
*/
class SettingsGuard
{
public:
    /** Largest settings file read: a stored state of up to 16 MB takes a third more as text,
        and the device setup and window position a few hundred bytes. */
    static constexpr juce::int64 maximumFileSize = 32 * 1024 * 1024;

    /** `properties` must not have opened its files yet. */
    explicit SettingsGuard (juce::ApplicationProperties& properties);

    /** Whether another Velmora holds these settings, so that this one does not store them. */
    bool isReadOnly() const noexcept { return readOnly; }

    /** What to tell the user in the window about the settings, or an empty string. */
    juce::String getNotice() const { return readOnly ? sharedNotice() : juce::String(); }

    /** Drops a stored state whose text the framework cannot decode safely. */
    void dropUndecodableState();

    /** At quit, once the framework is done with the settings: writes them if they changed, and
        says so on standard error when that fails (or that they are not stored at all). */
    void storeAtQuit();

private:
    void setAsideIfUnusable();
    juce::String sharedNotice() const;

    juce::ApplicationProperties& properties;
    juce::File file;
    std::unique_ptr<juce::InterProcessLock> lock;
    bool readOnly = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsGuard)
};
