#include "state/MarkupScan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
    bool startsWith (const char* text, size_t remaining, const char* prefix) noexcept
    {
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

    /** The characters that the framework's writer writes as they are; all others it writes as
        references. */
    bool isWrittenPlain (std::uint32_t c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || (c < 128 && c != 0 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
    }

    /** Bytes of the reference that the framework's writer writes for `c`. */
    std::uint64_t referenceSize (std::uint32_t c) noexcept
    {
        switch (c)
        {
            case '&': return 5;   // &amp;
            case '"': return 6;   // &quot;
            case '<':
            case '>': return 4;   // &lt; &gt;
            default: break;
        }

        std::uint64_t digits = 1;

        for (auto rest = c / 10; rest != 0; rest /= 10)
            ++digits;

        return digits + 3;   // &#233;
    }

    /** One attribute value as it will be written back. */
    struct ValueCost
    {
        std::uint64_t references = 0, bytes = 0;
        bool unknown = false;

        void add (std::uint32_t c) noexcept
        {
            if (isWrittenPlain (c))
            {
                ++bytes;
            }
            else
            {
                ++references;
                bytes += referenceSize (c);
            }
        }

        /** Something the scan cannot decode: counted as dear as any reference can be written. */
        void addUnknown (size_t length) noexcept
        {
            unknown = true;
            ++references;
            bytes += 10 * (std::uint64_t) std::max<size_t> (length, 1);
        }
    };

    bool equalsIgnoringCase (const char* text, size_t length, const char* name) noexcept
    {
        if (std::strlen (name) != length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if (std::tolower ((unsigned char) text[i]) != name[i])
                return false;

        return true;
    }

    /** The character that a reference's name (between '&' and ';') stands for, or -1. */
    std::int64_t referencedCharacter (const char* name, size_t length) noexcept
    {
        const struct
        {
            const char* name;
            char character;
        } named[] = { { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }, { "lt", '<' }, { "gt", '>' } };

        for (const auto& entry : named)
            if (equalsIgnoringCase (name, length, entry.name))
                return entry.character;

        if (length < 2 || name[0] != '#')
            return -1;

        // At least one digit, no more than the framework's reader reads (8 hexadecimal, 12
        // decimal), and a character other than 0.
        const auto hex = name[1] == 'x' || name[1] == 'X';
        const auto firstDigit = hex ? size_t { 2 } : size_t { 1 };

        if (length == firstDigit || length - firstDigit > (hex ? 8u : 12u))
            return -1;

        std::int64_t code = 0;

        for (size_t i = firstDigit; i < length; ++i)
        {
            const auto c = std::tolower ((unsigned char) name[i]);
            const auto digit = (c >= '0' && c <= '9') ? c - '0' : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;

            if (digit < 0 || (code = code * (hex ? 16 : 10) + digit) > 0x10ffff)
                return -1;
        }

        return code > 0 ? code : -1;
    }

    constexpr size_t longestReference = 16;

    /** Whether the '&' at `at`, in text between tags, starts a reference that the framework's
        reader reads in full. On a malformed character reference at the end of the text it steps
        past the text's end; on an unknown name it searches the rest of the text for a ';'. */
    bool startsReference (const char* text, size_t at, size_t end) noexcept
    {
        auto semicolon = at + 1;

        while (semicolon < end && semicolon - at <= longestReference && text[semicolon] != ';' && text[semicolon] != '<')
            ++semicolon;

        return semicolon < end && text[semicolon] == ';' && referencedCharacter (text + at + 1, semicolon - at - 1) >= 0;
    }

    /** Steps over one quoted value starting at `from` (just past its opening quote), adding its
        cost; returns the index of its closing quote, or `end`. */
    size_t scanValue (const char* text, size_t from, size_t end, char quote, ValueCost& cost) noexcept
    {
        auto i = from;

        while (i < end && text[i] != quote)
        {
            const auto byte = (unsigned char) text[i];

            if (byte == '&')
            {
                auto semicolon = i + 1;

                while (semicolon < end && semicolon - i <= longestReference && text[semicolon] != ';' && text[semicolon] != quote)
                    ++semicolon;

                if (semicolon < end && text[semicolon] == ';')
                {
                    if (const auto c = referencedCharacter (text + i + 1, semicolon - i - 1); c >= 0)
                        cost.add ((std::uint32_t) c);
                    else
                        cost.addUnknown (semicolon - i + 1);

                    i = semicolon + 1;
                }
                else
                {
                    cost.addUnknown (1);
                    ++i;
                }
            }
            else if (byte < 0x80)
            {
                cost.add (byte);
                ++i;
            }
            else
            {
                // UTF-8: the lead byte says how many continuation bytes follow.
                const auto length = byte >= 0xf0 ? 4u : byte >= 0xe0 ? 3u : byte >= 0xc0 ? 2u : 1u;
                std::uint32_t c = length == 1 ? 0 : byte & (0x7fu >> length);
                auto valid = length > 1 && i + length <= end;

                for (size_t k = 1; valid && k < length; ++k)
                {
                    const auto next = (unsigned char) text[i + k];
                    valid = (next & 0xc0) == 0x80;
                    c = (c << 6) | (next & 0x3fu);
                }

                if (valid)
                {
                    cost.add (c);
                    i += length;
                }
                else
                {
                    cost.addUnknown (1);
                    ++i;
                }
            }
        }

        return i;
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
            markup.hasUnknownReference = markup.hasUnknownReference || (text[i] == '&' && ! startsReference (text, i, numBytes));
            ++i;
            continue;
        }

        const auto remaining = numBytes - i;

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
            auto j = i + 1;
            auto afterEquals = false;   // only a quote may follow an '=' (and blanks)

            for (; j < numBytes; ++j)
            {
                const auto c = text[j];

                if (c == '"' || c == '\'')
                {
                    markup.hasMalformedTag = markup.hasMalformedTag || ! afterEquals;
                    afterEquals = false;
                    ++markup.attributes;
                    ValueCost cost;
                    j = scanValue (text, j + 1, numBytes, c, cost);
                    markup.references += cost.references;
                    markup.referenceWork += cost.references * cost.bytes;
                    markup.hasUnknownReference = markup.hasUnknownReference || cost.unknown;

                    if (j == numBytes)
                        break;
                }
                else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                {
                    continue;
                }
                else if (afterEquals || c == '<' || c == '&')
                {
                    markup.hasMalformedTag = true;
                    afterEquals = false;
                }
                else if (c == '=')
                {
                    afterEquals = true;
                }
                else if (c == '>')
                {
                    break;
                }
            }

            markup.hasMalformedTag = markup.hasMalformedTag || afterEquals;
            ++markup.elements;

            if (! (j < numBytes && text[j - 1] == '/'))
                markup.deepestNesting = std::max (markup.deepestNesting, ++depth);

            i = j + 1;
        }
    }

    // Instructions by their bytes alone: the scan above and the framework's reader may step over
    // quoted values differently in malformed text. The writers never write "<?" but in the
    // declaration; a raw "<" in a value is written "&lt;".
    size_t from = 0;

    while (from < numBytes && (text[from] == ' ' || text[from] == '\t' || text[from] == '\r' || text[from] == '\n'))
        ++from;

    if (startsWith (text + from, numBytes - from, "<?xml"))
        from = skipPast (text, from + 5, numBytes, "?>");

    markup.hasInstruction = skipPast (text, from, numBytes, "<?") != numBytes || (numBytes >= 2 && startsWith (text + numBytes - 2, 2, "<?"));

    return markup;
}
