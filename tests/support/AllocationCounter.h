#pragma once

#include <cstddef>

/**
    Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
    The test binary replaces the global operator new to do the counting.
*/
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    std::size_t count() const noexcept;

    /** False in sanitizer builds, where the sanitizer's allocator stays in charge and nothing is counted. */
    static bool isAvailable() noexcept;

private:
    std::size_t startCount;
    bool wasCounting;
};
