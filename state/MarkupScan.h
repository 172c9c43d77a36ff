#pragma once

#include <cstddef>
#include <cstdint>

/**
    What one linear pass over an XML text finds without parsing it: how deeply its elements nest,
    how many elements and attributes it has, whether it has a markup declaration (<!DOCTYPE,
    <!ENTITY...; comments and CDATA are not declarations), and how much work reading its
    attribute values takes. Quoted attribute values, comments, CDATA and processing instructions
    are stepped over, and an end tag without a start tag never takes the nesting below the top
    level.

    The framework's reader builds each attribute value by appending to a string that grows by
    exactly what is appended, so every character reference (and every run of text between two)
    copies the whole value read so far: a value's cost grows with its references times its
    length. The framework's writer writes every character outside a small set (all non-ASCII,
    quotes, markup, control characters) as a reference, so the cost is counted in the form the
    value is written back in: a text that was read once comes back no dearer.

    The state reader and the settings door use it to refuse, before parsing, text that would make
    the parser work harder than in proportion to its length.
*/
struct MarkupScan
{
    int deepestNesting = 0;
    int elements = 0;
    int attributes = 0;
    bool hasDeclaration = false;

    /** A processing instruction ("<?") anywhere but the declaration that starts the text, found
        by its bytes whatever the markup around it: the framework's reader loops for ever on one
        inside an element that text follows (found by fuzzing, tests/fuzz). */
    bool hasInstruction = false;

    /** An opening tag that is not names, '=' and quoted values: a value without quotes, a quote
        anywhere but after an '=', a '<' or '&' inside the tag. The framework's reader reads past the end
        of the text on some of these (found by fuzzing), and may step over quotes unlike this scan. */
    bool hasMalformedTag = false;

    /** A '&' in an attribute value or in text between tags that is not one of the five named
        references or a character reference: in a value the framework's reader then takes
        everything up to the next ';' (across the quote) as the reference's name, so the value it
        reads is not the one this scan counted; in text, a malformed character reference at the
        end makes it read past the end of the text (found by fuzzing). */
    bool hasUnknownReference = false;

    /** Characters of all attribute values that are written as references. */
    std::uint64_t references = 0;

    /** For each attribute value, its references times its length in bytes, both as written; summed. */
    std::uint64_t referenceWork = 0;

    static MarkupScan of (const char* text, size_t numBytes) noexcept;
};
