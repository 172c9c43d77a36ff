#pragma once

#include <juce_core/juce_core.h>

/**
    The lock that lets one Velmora at a time store a settings file: a lock file beside the file
    the settings path leads to (links followed), in the same folder, so two paths that reach one
    file share one lock and nobody without write access to that folder can hold it. It belongs
    to the user: it is created private (0600), never through a link, and one that is not a
    regular file of this user is not used.

    The system releases it when the process ends, however it ends. The lock file stays, one per
    settings file: removing it while another process waits on it would let two hold it.

    The platform's part is in SettingsLock_posix.cpp and SettingsLock_windows.cpp; the folder's
    preparation, the same everywhere, in SettingsLock.cpp.
*/
class SettingsLock
{
public:
    /** Tries once to take the lock for `settingsFile`, creating its folder if need be. */
    explicit SettingsLock (const juce::File& settingsFile);
    ~SettingsLock();

    bool isHeld() const noexcept { return held; }

    /** Whether it is not held because another Velmora holds it (rather than because something failed). */
    bool isHeldByAnother() const noexcept { return heldByAnother; }

    /** Why it is not held: "another Velmora holds it", or what failed. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    /** Makes the settings' folder if it is missing; why it cannot be used, or an empty string. */
    static juce::String prepareFolder (const juce::File& settingsFile);

    bool held = false, heldByAnother = false;
    juce::String problem;
    juce::int64 handle = -1;

    JUCE_DECLARE_NON_COPYABLE (SettingsLock)
};
