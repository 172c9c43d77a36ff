#pragma once

#include <cstddef>

/**
    What one linear pass over an XML text finds without parsing it: how deeply its elements nest,
    how many elements and attributes it has, and whether it has a markup declaration (<!DOCTYPE,
    <!ENTITY...; comments and CDATA are not declarations). Quoted attribute values, comments,
    CDATA and processing instructions are stepped over, and an end tag without a start tag never
    takes the nesting below the top level.

    The state reader uses it to refuse, before parsing, text that would make the parser work
    harder than in proportion to its length.
*/
struct MarkupScan
{
    int deepestNesting = 0;
    int elements = 0;
    int attributes = 0;
    bool hasDeclaration = false;

    static MarkupScan of (const char* text, size_t numBytes) noexcept;
};
