// Linux: this test program replaces the C library's allocation functions and operator new. A
// plug-in loaded into the process calls the same process-wide functions, so its allocations are
// seen too.

#include "tests/support/AllocationHooks.h"

#include <dlfcn.h>
#include <cerrno>
#include <cstdlib>
#include <new>

// The sanitizers own the allocation functions: gcc says so with __SANITIZE_*__, clang with __has_feature.
#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define VELMORA_SANITIZER_OWNS_ALLOCATION 1
    #endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(VELMORA_SANITIZER_OWNS_ALLOCATION)
    // The sanitizer's own allocator stays in place: the replacements at the end are compiled out
    // and areAvailable() reports false.
    #define VELMORA_COUNT_ALLOCATIONS 0
#else
    #define VELMORA_COUNT_ALLOCATIONS 1
#endif

namespace AllocationHooks
{
    // The flag has no effect here, since the record comes into being with the thread, so the
    // result is never null.
    ThreadRecord* threadRecord (bool) noexcept
    {
        // Plain thread-local data of the executable: reaching it allocates nothing.
        static thread_local ThreadRecord record;
        return &record;
    }

    void coverLoadedBinaries() noexcept {}

    CallerInfo describeCaller (const void* address)
    {
        Dl_info info {};

        // dladdr() returns 0 for an address that lies in no loaded object; the offset then stays
        // empty.
        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return { "?", "?", {} };

        // Measured from the load address, so one place in the code gives one number wherever the
        // binary was loaded: base 0x7f0000001000 and address 0x7f0000001a30 give 0xa30.
        const auto offset = (juce::pointer_sized_uint) address - (juce::pointer_sized_uint) info.dli_fbase;
        // dladdr() finds only names in the dynamic symbol table, so a caller such as a static
        // function may come out as "?" and has to be looked up by its offset.
        return { juce::File (info.dli_fname).getFileName(), info.dli_sname != nullptr ? info.dli_sname : "?",
                 "0x" + juce::String::toHexString ((juce::int64) offset) };
    }

    // The loader is found once, as the binary that defines __tls_get_addr, and callers are matched
    // by its file name alone.
    bool setsUpThreadStorage (const CallerInfo& caller)
    {
        // The dynamic loader allocates a shared object's thread-local storage on a thread's first use.
        static const auto loader = describeCaller (dlsym (RTLD_DEFAULT, "__tls_get_addr")).binary;
        return caller.binary == loader;
    }

    bool areAvailable() noexcept
    {
        return VELMORA_COUNT_ALLOCATIONS != 0;
    }
}

#if VELMORA_COUNT_ALLOCATIONS
using AllocationHooks::note;

// The C library's own allocator, which the replacements below forward to after counting; its free()
// releases what they return, so free() itself needs no replacement.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

    // Yields the return address of the function it is written in. It therefore has to stand in
    // each replacement itself; inside a shared helper it could name the replacement instead of the
    // code that called it.
    #define VELMORA_CALLER __builtin_extract_return_addr (__builtin_return_address (0))

extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        note (VELMORA_CALLER);
        return __libc_malloc (size);
    }
    void* calloc (std::size_t n, std::size_t size) noexcept
    {
        note (VELMORA_CALLER);
        return __libc_calloc (n, size);
    }
    // Each call counts as one allocation, even when the block shrinks or stays where it is.
    void* realloc (void* p, std::size_t size) noexcept
    {
        note (VELMORA_CALLER);
        return __libc_realloc (p, size);
    }
    void* memalign (std::size_t a, std::size_t size) noexcept
    {
        note (VELMORA_CALLER);
        return __libc_memalign (a, size);
    }
    void* aligned_alloc (std::size_t a, std::size_t size) noexcept
    {
        note (VELMORA_CALLER);
        return __libc_memalign (a, size);
    }

    // Reports failure through its return value, and leaves *result untouched in that case.
    int posix_memalign (void** result, std::size_t a, std::size_t size) noexcept
    {
        note (VELMORA_CALLER);

        if (auto* p = __libc_memalign (a, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }
}

namespace
{
    // Calls the C library directly rather than malloc() above, so that one operator new is counted
    // once. A size of 0 becomes 1 because operator new must return a non-null pointer, while
    // malloc (0) may return null, which would be taken here for a failure.
    void* allocate (std::size_t size, void* caller)
    {
        note (caller);

        if (auto* p = __libc_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment, void* caller)
    {
        note (caller);

        // The C library takes the alignment first and the size second, the reverse of this
        // function's own order.
        if (auto* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    // For the nothrow forms: failure comes back as null instead of an exception.
    void* allocateOrNull (std::size_t size, void* caller) noexcept
    {
        note (caller);
        return __libc_malloc (size == 0 ? 1 : size);
    }
}

void* operator new (std::size_t size)
{
    return allocate (size, VELMORA_CALLER);
}
void* operator new[] (std::size_t size)
{
    return allocate (size, VELMORA_CALLER);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, VELMORA_CALLER);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, VELMORA_CALLER);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a, VELMORA_CALLER);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a, VELMORA_CALLER);
}
// Pairs with the __libc_malloc() behind operator new. Releasing memory is not counted, and null is
// accepted as free() accepts it.
void operator delete (void* p) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p) noexcept
{
    __libc_free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    __libc_free (p);
}
// Memory from __libc_memalign() is released by the same free, so the aligned forms need no
// counterpart of their own.
void operator delete (void* p, std::align_val_t) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    __libc_free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free (p);
}
#endif
