#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>

struct MarkupScan;

/**
    Every limit on what a state, a state or preset file and the standalone's settings file may
    hold, and the words that tell a user which one a refused input broke. A state is a few hundred
    bytes of one root with five PARAM children; the limits allow far more than that, and refuse
    only what no state needs and what would make the framework's readers work harder than in
    proportion to the text.
*/
namespace StateLimits
{
    /** The largest state blob read, and so the largest state or preset file. */
    inline constexpr size_t maximumSize = 16 * 1024 * 1024;

    /** The largest settings file read: a stored state of up to 16 MB takes a third more as text,
        and the device setup and window position a few hundred bytes. */
    inline constexpr juce::int64 maximumSettingsFileSize = 32 * 1024 * 1024;

    inline constexpr int maximumNesting = 32;
    inline constexpr int maximumElements = 1024;
    inline constexpr int maximumAttributes = 4096;

    /** The most work the framework's reader may do on character references (MarkupScan's
        referenceWork: references times length, per value, in the form written back). Each unit
        is about a byte copied; this bounds the reading of any accepted state, and of what the
        processor writes back for it, to a fraction of a second. A state has no references. */
    inline constexpr std::uint64_t maximumReferenceWork = std::uint64_t (1) << 28;

    /** "it is larger than 16 MB", for a limit of whole mebibytes. */
    juce::String largerThan (juce::int64 maximumBytes);

    /** Why markup breaks the limits that every XML we read keeps (no document type or entity
        declaration, nesting, character references), or an empty string when it keeps them. */
    juce::String problemWithMarkup (const MarkupScan& markup);

    /** As problemWithMarkup, and also the number of elements and attributes a state may have. */
    juce::String problemWithStateMarkup (const MarkupScan& markup);
}
