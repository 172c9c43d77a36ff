#pragma once

#include <juce_core/juce_core.h>
#include "state/StateLimits.h"

/**
    The processor's saved state as bytes: the framework's binary XML wrapper (4-byte magic "VC2!",
    a 32-bit little-endian text length, the UTF-8 text, a zero byte), read with checks so that no
    stored, pasted or hostile blob can crash the reader, run it out of stack or memory, or keep it
    busy for longer than a fixed number of steps per byte.

    A state is what the program writes: one root with five PARAM children of two attributes each.
    The reader allows far more than that (StateLimits), but refuses XML that no state needs and
    that would make the framework's parser or value tree work harder than in proportion to the
    text: document type declarations (and so any entity that could expand), deep nesting,
    thousands of elements or attributes, values with many character references (which the
    framework reads in time that grows with their square), and the "base64:" attributes that the
    value tree decodes.
*/
namespace StateBlob
{
    /** The XML inside a blob, or null when the blob is not one: larger than StateLimits::maximumSize, 8 bytes
        or fewer, another magic, a length of 0 or less or longer than the bytes that follow, text
        that is not UTF-8, markup beyond the limits, or not XML. `whyNot` then says why in a
        few words ("its XML nests more than 32 levels deep"). */
    std::unique_ptr<juce::XmlElement> read (const void* data, size_t numBytes, juce::String& whyNot);

    /** Why `blob` would not be read back once the values in it have grown by `growth` bytes in
        all, or an empty string when it would be. For a blob that the processor is about to write:
        its markup is already final, only its size can still change. */
    juce::String problemReadingBack (const juce::MemoryBlock& blob, size_t growth);
}
