#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstddef>

/**
    What the allocation recorder needs from the platform: a place per thread to count in that no
    allocation is needed to reach, hooks that call note() on every heap allocation of the
    process, and the names of the binaries that code addresses belong to.
    AllocationHooks_posix.cpp and AllocationHooks_windows.cpp implement it.
*/
namespace AllocationHooks
{
    struct ThreadRecord
    {
        bool recording = false;
        std::size_t allocations = 0;
        std::size_t recordedCallers = 0;
        std::array<void*, 256> callers {};
    };

    /** This thread's record; null only where `create` is false and the thread has none yet. */
    ThreadRecord* threadRecord (bool create) noexcept;

    /** Called by the hooks for each allocation, with the address of the code that asked for it. */
    inline void note (void* caller) noexcept
    {
        auto* record = threadRecord (false);

        if (record == nullptr || ! record->recording)
            return;

        if (record->recordedCallers < record->callers.size())
            record->callers[record->recordedCallers++] = caller;

        ++record->allocations;
    }

    /** Makes sure every binary loaded so far is counted (a no-op where the hooks cover the process). */
    void coverLoadedBinaries() noexcept;

    struct CallerInfo
    {
        juce::String binary;
        juce::String function;
        juce::String offset;   // within the binary, for addr2line when the function has no name
    };

    CallerInfo describeCaller (const void* address);

    /** Whether the caller is the runtime setting up a thread's thread-local storage on its first use. */
    bool setsUpThreadStorage (const CallerInfo& caller);

    bool areAvailable() noexcept;
}
