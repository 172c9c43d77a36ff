#include "standalone/SettingsLock.h"

#include <windows.h>

// A lock file opened without sharing: while this process has it open, no other can open it.
// The file's folder is the user's own (the application data folder), so no other user can hold it.

SettingsLock::SettingsLock (const juce::File& settingsFile)
{
    problem = prepareFolder (settingsFile);

    if (problem.isNotEmpty())
        return;

    const auto path = settingsFile.getFullPathName() + ".lock";
    const auto file = CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
    {
        const auto error = GetLastError();
        heldByAnother = error == ERROR_SHARING_VIOLATION;
        problem = heldByAnother ? juce::String ("another Velmora holds it")
                                : "the lock file " + path + " cannot be opened (error " + juce::String ((int) error) + ")";
        return;
    }

    handle = (juce::int64) (juce::pointer_sized_int) file;
    held = true;
}

SettingsLock::~SettingsLock()
{
    if (held)
        CloseHandle ((HANDLE) (juce::pointer_sized_int) handle);
}
