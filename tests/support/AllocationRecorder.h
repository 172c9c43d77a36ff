#pragma once

#include <juce_core/juce_core.h>
#include <cstddef>
#include <vector>

/**
    Records the heap allocations that the current thread makes while a recorder is alive: every
    malloc, calloc, realloc, aligned allocation and operator new of the test program and of the
    plug-ins it loads (link this file and the platform's AllocationHooks file into the test
    program). Each one keeps the address that asked for it, to tell the plug-in's allocations from
    the host layer's. One recorder per thread at a time.
*/
class AllocationRecorder
{
public:
    AllocationRecorder() noexcept;
    ~AllocationRecorder();

    /** Stops recording; what was recorded stays readable. */
    void stop() noexcept;

    std::size_t count() const noexcept;

    /** Where one of the (first few hundred) recorded allocations was asked for. */
    struct Site
    {
        juce::String binary;                // e.g. "Velmora.so"
        juce::String function;              // "?" when the binary does not name it
        juce::String offset;                // within the binary, for addr2line
        bool setsUpThreadStorage = false;   // the runtime setting up a thread's thread-local storage

        juce::String toString() const;
    };

    /** The recorded allocations' sites, in order. Call after stop(). */
    std::vector<Site> describeEach() const;

    /** One line per recorded allocation. Call after stop(). */
    juce::String describe() const;

    /** How many recorded allocations were asked for by code in the binary with this file name,
        e.g. "Velmora.so". Call after stop(). */
    std::size_t countFromBinary (const juce::String& fileName) const;

    /** How many recorded allocations set up a thread's thread-local storage on its first use: the
        dynamic loader on Linux, the compiler's emulated thread-local storage on Windows. This
        happens once per thread and per binary. Call after stop(). */
    std::size_t countThreadStorageSetUp() const;

    /** False in sanitizer builds, whose allocator stays in charge and counts nothing here. */
    static bool isAvailable() noexcept;

private:
    std::size_t startCount = 0;
    std::size_t endCount = 0;
    bool isRecording = true;
};
