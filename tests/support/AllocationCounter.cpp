/*
 * Replaces the global operator new and delete so that a thread's heap allocations can be counted
 * while a ScopedAllocationCount is alive. The guard switches counting on for its thread, notes the
 * running total and reports the growth since then. Guards can be nested because each one restores
 * the flag it found. Under the address or thread sanitizer macros tested below the operators are
 * not replaced, and isAvailable returns false.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local bool counting = false;
    // Never reset, so an inner guard does not disturb the count of an outer one.
    thread_local std::size_t allocations = 0;

    void* allocate (std::size_t size)
    {
        if (counting)
            ++allocations;

        // malloc may return null for size 0, but operator new must return a real pointer.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (counting)
            ++allocations;

        const auto a = static_cast<std::size_t> (alignment);

        // The size is rounded up to a multiple of the alignment, as aligned_alloc requires in C11:
        // 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
        if (auto* p = std::aligned_alloc (a, (size + a - 1) / a * a))
            return p;

        throw std::bad_alloc();
    }
}

ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocations), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = wasCounting;
}

std::size_t ScopedAllocationCount::count() const noexcept
{
    return allocations - startCount;
}

bool ScopedAllocationCount::isAvailable() noexcept
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    return false;
   #else
    return true;
   #endif
}

// Sanitizer builds bring their own allocator, which must stay in charge.
#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
void* operator new (std::size_t size)                                      { return allocate (size); }
void* operator new[] (std::size_t size)                                    { return allocate (size); }
// The nothrow forms report failure as null, so the exception from allocate must end here.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept      { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept    { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)                  { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                { return allocateAligned (size, a); }
// free takes memory from both malloc and aligned_alloc, so the delete forms need no record of how
// a block was made.
void operator delete (void* p) noexcept                                    { std::free (p); }
void operator delete[] (void* p) noexcept                                  { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                       { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                     { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                  { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept     { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept   { std::free (p); }
#endif
