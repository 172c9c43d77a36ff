#pragma once

#include <juce_core/juce_core.h>

/**
    Reading the processor's saved state: the framework's binary XML wrapper (4-byte magic
    "VC2!", a 32-bit little-endian text length, the UTF-8 text, a zero byte), checked so that
    no stored, pasted or corrupt blob can crash the reader or run it out of stack.
*/
namespace StateBlob
{
    /** The XML inside a blob, or null when the blob is not one: 8 bytes or fewer, another magic,
        a length of 0 or less or longer than the bytes that follow, text that is not UTF-8, nested
        deeper than any state, or not XML. */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    /** How deeply the elements of an XML text nest (0 for no element); stops counting once it
        passes `limit`. Quoted attribute values, comments, CDATA and processing instructions are skipped. */
    int nestingDepth (const char* text, size_t numBytes, int limit);

    /** The deepest nesting that read() accepts; a state is two levels deep. */
    inline constexpr int maximumNesting = 32;

    /** Appends a PARAM child for `parameterID` with `value` unless a child already names it, so
        that restoring the state leaves that parameter where it is. */
    void addMissingParameter (juce::XmlElement& root, const juce::String& parameterID, float value);
}
