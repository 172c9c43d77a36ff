/*
 * Turns one property function into a complete libFuzzer target. A harness expands the macro once
 * at file scope, which defines the two entry points that libFuzzer's own main calls: the
 * initialiser once at the start, then the test function for each input. The property receives the
 * raw bytes and returns an empty string when it holds. The framework object is the only thing kept
 * here from one input to the next.
 */
#pragma once

// What every libFuzzer harness shares: the framework started once for the run, and a broken
// property stopped as a crash is, so that libFuzzer keeps the input (crash-*) and the run fails.

#include "tests/fuzz/properties/Properties.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// libFuzzer links to these by their unmangled names, so the C linkage and the signatures must stay
// as they are.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

// `property` is pasted in as written, so it may be a qualified name, and #property puts that same
// name in the message. The flush comes before abort because abort need not write out buffered
// output. Returning 0 reports a normally processed input, which libFuzzer may add to its corpus. A
// second expansion in the same program would define both functions twice and fail to link.
#define VELMORA_FUZZ_HARNESS(property)                                                                                                                         \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                                                                                                        \
    {                                                                                                                                                          \
        static const auto* framework = new juce::ScopedJuceInitialiser_GUI(); /* never ended: it outlives every static */                                      \
        juce::ignoreUnused (framework);                                                                                                                        \
        return 0;                                                                                                                                              \
    }                                                                                                                                                          \
                                                                                                                                                               \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)                                                                              \
    {                                                                                                                                                          \
        if (const auto broken = property (data, size); ! broken.empty())                                                                                       \
        {                                                                                                                                                      \
            std::fprintf (stderr, "\n==velmora-fuzz== BROKEN PROPERTY (%s): %s\n", #property, broken.c_str());                                              \
            std::fflush (stderr);                                                                                                                              \
            std::abort();                                                                                                                                      \
        }                                                                                                                                                      \
                                                                                                                                                               \
        return 0;                                                                                                                                              \
    }
