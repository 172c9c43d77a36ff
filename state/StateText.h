#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    A state blob as text, the way the framework writes one into the standalone's settings file
    and into an LV2 host's session: its size in bytes, a dot, and the bytes in the framework's
    base-64 alphabet.

    The framework's own decoder allocates whatever size the text names (a negative one aborts the
    program) and skips characters it does not know, so text from outside is checked here first.
*/
namespace StateText
{
    /** The blob in `text`, or nothing unless the text is exactly what the framework would write
        for a blob of 1 to StateLimits::maximumSize bytes: a size of digits only, a dot, and exactly
        as many characters of the alphabet as that size needs. One zero byte may end the text (an
        LV2 host's string includes it). Never allocates more than the stated size. */
    std::optional<juce::MemoryBlock> decode (const char* text, size_t numBytes);

    std::optional<juce::MemoryBlock> decode (const juce::String& text);
}
