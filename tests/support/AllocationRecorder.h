#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstddef>

/**
    Records the heap allocations that the current thread makes while a recorder is alive: every
    malloc, calloc, realloc, aligned allocation and operator new of the process, which this test
    program replaces (link this file into the test program). A plug-in's binary calls the same
    process-wide functions, so its allocations are seen too, and each one keeps the address that
    asked for it, to tell the plug-in's allocations from the host layer's. One recorder per thread
    at a time.
*/
class AllocationRecorder
{
public:
    AllocationRecorder() noexcept;
    ~AllocationRecorder();

    /** Stops recording; what was recorded stays readable. */
    void stop() noexcept;

    std::size_t count() const noexcept;

    /** How many of the (first few hundred) recorded allocations were asked for by code in the
        shared object with this file name, e.g. "Velmora.so". Call after stop(). */
    std::size_t countFromBinary (const juce::String& fileName) const;

    /** The file name of the binary that holds this code address, e.g. "Velmora.so". */
    static juce::String binaryContaining (const void* address);

    /** One line per recorded allocation: the binary and the function that asked for it. */
    juce::String describe() const;

    /** False in sanitizer builds, whose allocator stays in charge and counts nothing here. */
    static bool isAvailable() noexcept;

    static constexpr std::size_t maximumCallers = 256;

private:
    std::size_t startCount = 0;
    std::size_t endCount = 0;
    bool isRecording = true;
};
