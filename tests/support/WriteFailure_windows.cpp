/*
 * Holds `target` open with a share mode of 0, so that opening it for reading or writing, or
 * replacing it, fails elsewhere until the destructor closes the handle.
 */
#include "tests/support/WriteFailure.h"

#include <windows.h>

struct ScopedWriteFailure::Cause
{
    // OPEN_EXISTING needs the target to exist already; otherwise the handle is invalid, which the
    // assertion reports in debug builds.
    explicit Cause (const juce::File& target)
        : handle (CreateFileW (target.getFullPathName().toWideCharPointer(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        jassert (handle != INVALID_HANDLE_VALUE);
    }

    ~Cause()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
    }

    HANDLE handle;
};

ScopedWriteFailure::ScopedWriteFailure (const juce::File& target)
    : cause (std::make_unique<Cause> (target))
{
}
// Defined here because the unique_ptr needs the complete Cause to delete it.
ScopedWriteFailure::~ScopedWriteFailure() = default;
