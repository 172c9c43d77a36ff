/*
 * Walks the text once, jumping from one "<" to the next and choosing by the characters after it
 * how far to skip. Start tags raise a running depth and end tags lower it, while the result keeps
 * the deepest value seen. An unterminated construct runs to the end of the text, so the walk
 * always finishes.
 */
#include "MarkupScan.h"

#include <algorithm>
#include <cstring>

namespace
{
    bool startsWith (const char* text, size_t remaining, const char* prefix) noexcept
    {
        // The length is compared first, so memcmp never reads past the end of the text.
        const auto length = std::strlen (prefix);
        return remaining >= length && std::memcmp (text, prefix, length) == 0;
    }

    /** The index just past the first `terminator` at or after `from`, or `end` if there is none. */
    size_t skipPast (const char* text, size_t from, size_t end, const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);

        for (auto i = from; i + length <= end; ++i)
            if (std::memcmp (text + i, terminator, length) == 0)
                return i + length;

        return end;
    }
}

MarkupScan MarkupScan::of (const char* text, size_t numBytes) noexcept
{
    MarkupScan markup;
    int depth = 0;
    size_t i = 0;

    while (i < numBytes)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const auto remaining = numBytes - i;

        // Comments and CDATA must be tested before the plain "<!", which would count them as
        // declarations.
        if (startsWith (text + i, remaining, "<!--"))
            i = skipPast (text, i + 4, numBytes, "-->");
        else if (startsWith (text + i, remaining, "<![CDATA["))
            i = skipPast (text, i + 9, numBytes, "]]>");
        else if (startsWith (text + i, remaining, "<?"))
            i = skipPast (text, i + 2, numBytes, "?>");
        else if (startsWith (text + i, remaining, "<!"))
        {
            markup.hasDeclaration = true;
            i = skipPast (text, i + 2, numBytes, ">");
        }
        else if (startsWith (text + i, remaining, "</"))
        {
            depth = std::max (0, depth - 1);
            i = skipPast (text, i + 2, numBytes, ">");
        }
        else
        {
            // An opening tag: find its end, counting its quoted values.
            char quote = 0;
            auto j = i + 1;

            for (; j < numBytes; ++j)
            {
                // Inside quotes only the matching quote counts, so a ">" in a value does not end
                // the tag.
                if (quote != 0)
                {
                    if (text[j] == quote)
                        quote = 0;
                }
                else if (text[j] == '"' || text[j] == '\'')
                {
                    quote = text[j];
                    ++markup.attributes;
                }
                else if (text[j] == '>')
                {
                    break;
                }
            }

            ++markup.elements;

            // A self-closing tag leaves the depth alone: "<a><b/><c>" gives 3 elements and a
            // nesting of 2. A tag cut off by the end of the text counts as opened.
            if (! (j < numBytes && text[j - 1] == '/'))
                markup.deepestNesting = std::max (markup.deepestNesting, ++depth);

            i = j + 1;
        }
    }

    return markup;
}
