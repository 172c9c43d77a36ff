#pragma once

#include <juce_core/juce_core.h>

/**
    Reading the processor's saved state: the framework's binary XML wrapper (4-byte magic
    "VC2!", a 32-bit little-endian text length, the UTF-8 text, a zero byte), checked so that
    no stored, pasted or hostile blob can crash the reader, run it out of stack or memory, or
    keep it busy for longer than a fixed number of steps per byte.

    A state is what the program writes: one root with five PARAM children of two attributes each.
    The reader allows far more than that, but refuses XML that no state needs and that would make
    the framework's parser or value tree work harder than in proportion to the text: document
    type declarations (and so any entity), deep nesting, thousands of elements or attributes, many
    references in one attribute value, and the "base64:" attributes that the value tree decodes.
*/
namespace StateBlob
{
    /** The limits the reader applies to the XML text. */
    inline constexpr int maximumNesting = 32;
    inline constexpr int maximumElements = 1024;
    inline constexpr int maximumAttributes = 4096;
    inline constexpr int maximumReferencesInAValue = 16;

    /** What a linear scan of an XML text finds: how deeply its elements nest, how many elements
        and attributes it has, the most entity or character references in one attribute value,
        and whether it has a markup declaration (<!DOCTYPE, <!ENTITY...; comments and CDATA are
        not declarations). Quoted attribute values, comments, CDATA and processing instructions
        are stepped over. */
    struct Markup
    {
        int deepestNesting = 0;
        int elements = 0;
        int attributes = 0;
        int mostReferencesInAValue = 0;
        bool hasDeclaration = false;
    };

    Markup scan (const char* text, size_t numBytes);

    /** The XML inside a blob, or null when the blob is not one: 8 bytes or fewer, another magic,
        a length of 0 or less or longer than the bytes that follow, text that is not UTF-8, markup
        beyond the limits above, or not XML. `whyNot`, if given, receives the reason. */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, juce::String* whyNot = nullptr);

    /** Makes the root's children restore `parameterID` the way a state means it: a child that
        names it but has no value, or one that is not a finite number as the value tree reads it,
        gets the default written in (so that the next save holds a number for it again); with no
        child naming it, one is appended with `currentValue`, so that the parameter stays where it is. */
    void completeParameter (juce::XmlElement& root, const juce::String& parameterID, float currentValue, float defaultValue);
}
