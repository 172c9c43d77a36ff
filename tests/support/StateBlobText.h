#pragma once

#include <juce_core/juce_core.h>

/** A blob in the processor's state layout around any text, well-formed or not: the magic "VC2!",
    the text's length in bytes (32-bit little-endian), the text as UTF-8 and a zero byte. */
juce::MemoryBlock blobAround (const juce::String& text);
