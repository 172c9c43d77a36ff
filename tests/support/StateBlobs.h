#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/**
    The synth's state blob as the tests build and read it, byte by byte from its layout and not
    through the synth's own reader and writer, so that a fault in one cannot hide behind the same
    fault in the other: the bytes "VC2!", the length of the text as a 32-bit little-endian number,
    the text (one line of XML: the declaration, an APVTS root and one PARAM child with an id and a
    value per parameter) and a zero byte. Framework only, so that the tests of the built plug-ins
    use it too.
*/
namespace StateBlobs
{
    struct Parameter
    {
        juce::String id;
        double value;
    };

    /** The synth's parameters at their defaults as a state stores them: ordered by ID. */
    std::vector<Parameter> storedDefaults();

    /** The parameter with this ID (the last one, as the synth takes it), or null. */
    const Parameter* find (const std::vector<Parameter>& parameters, const juce::String& id);

    /** "id=value id=value ...", for messages. */
    std::string listed (const std::vector<Parameter>& parameters);

    /** A blob around any text, well-formed or not. */
    juce::MemoryBlock around (const juce::String& text);

    /** A blob around any bytes, with any stated length, with or without the zero byte. */
    juce::MemoryBlock around (const void* text, size_t numBytes, juce::uint32 statedLength, bool withZeroByte);

    /** A blob holding these parameters in this order. */
    juce::MemoryBlock withParameters (const std::vector<Parameter>& parameters);

    /** The PARAM elements of a blob in their order; nothing, with `error` saying why, when the
        blob does not follow the layout exactly. */
    std::optional<std::vector<Parameter>> decode (const juce::MemoryBlock& blob, juce::String& error);
}
