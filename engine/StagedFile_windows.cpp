#include "StagedFile.h"
#include "FileReplacement.h"

#include <windows.h>

namespace
{
    const DWORD keptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

    DWORD attributesOf (const juce::File& file)
    {
        return GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    }

    void setAttributes (const juce::File& file, DWORD attributes)
    {
        SetFileAttributesW (file.getFullPathName().toWideCharPointer(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    }
}

bool StagedFile::followLinks (const juce::File& file, juce::File& result, juce::String& whyNot)
{
    result = file;

    for (int links = 0; result.isSymbolicLink(); ++links)
    {
        if (links == 40)
        {
            whyNot = "its symbolic links go round in a circle";
            return false;
        }

        result = result.getLinkedTarget();
    }

    if (! result.getParentDirectory().isDirectory())
    {
        whyNot = "the folder '" + result.getParentDirectory().getFullPathName() + "' does not exist";
        return false;
    }

    return true;
}

bool StagedFile::isWriteProtected (const juce::File& file)
{
    const auto attributes = attributesOf (file);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool StagedFile::isSameFile (const juce::File& a, const juce::File& b)
{
    // The volume and the file's index on it, as the device and inode elsewhere.
    const auto identify = [] (const juce::File& file, BY_HANDLE_FILE_INFORMATION& info)
    {
        const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            return false;

        const auto known = GetFileInformationByHandle (handle, &info) != 0;
        CloseHandle (handle);
        return known;
    };

    BY_HANDLE_FILE_INFORMATION first {}, second {};
    return identify (a, first) && identify (b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
        && first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool StagedFile::replaceKeepingPermissions (const juce::File& target, const juce::File& finished)
{
    const auto attributes = attributesOf (target);

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileReplacement::replace (target, finished);

    // A read-only file cannot be replaced: the finished file takes the attribute instead, and
    // the old one gets it back if the replacement fails.
    setAttributes (finished, attributes & keptAttributes);
    setAttributes (target, attributes & ~(DWORD) FILE_ATTRIBUTE_READONLY);

    if (FileReplacement::replace (target, finished))
        return true;

    setAttributes (target, attributes);
    setAttributes (finished, FILE_ATTRIBUTE_NORMAL);   // so that it can be removed
    return false;
}
