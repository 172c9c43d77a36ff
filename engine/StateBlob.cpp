#include "StateBlob.h"

namespace
{
    constexpr juce::uint32 magicNumber = 0x21324356;

    bool startsWith (const char* text, size_t remaining, const char* prefix)
    {
        const auto length = std::strlen (prefix);
        return remaining >= length && std::memcmp (text, prefix, length) == 0;
    }

    /** The index just past the first `terminator` at or after `from`, or `end` if there is none. */
    size_t skipPast (const char* text, size_t from, size_t end, const char* terminator)
    {
        const auto length = std::strlen (terminator);

        for (auto i = from; i + length <= end; ++i)
            if (std::memcmp (text + i, terminator, length) == 0)
                return i + length;

        return end;
    }
}

namespace StateBlob
{
    int nestingDepth (const char* text, size_t numBytes, int limit)
    {
        int depth = 0;
        int deepest = 0;
        size_t i = 0;

        while (i < numBytes && deepest <= limit)
        {
            if (text[i] != '<')
            {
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
            else if (startsWith (text + i, remaining, "</"))
            {
                depth = juce::jmax (0, depth - 1);
                i = skipPast (text, i + 2, numBytes, ">");
            }
            else
            {
                // An opening tag (or a declaration): find its end, stepping over quoted values.
                char quote = 0;
                auto j = i + 1;

                for (; j < numBytes; ++j)
                {
                    if (quote != 0)
                    {
                        if (text[j] == quote)
                            quote = 0;
                    }
                    else if (text[j] == '"' || text[j] == '\'')
                        quote = text[j];
                    else if (text[j] == '>')
                        break;
                }

                const bool selfClosing = j < numBytes && text[j - 1] == '/';
                const bool declaration = text[i + 1 < numBytes ? i + 1 : i] == '!';

                if (! selfClosing && ! declaration)
                    deepest = juce::jmax (deepest, ++depth);

                i = j + 1;
            }
        }

        return deepest;
    }

    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicNumber)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        // A text shorter than its stated length is a cut-off blob: part of the state is lost, and
        // the lenient parser might still accept what is left, so it is refused as a whole.
        if (length <= 0 || length > sizeInBytes - 8)
            return {};

        const auto* text = static_cast<const char*> (data) + 8;
        const auto numBytes = length;

        if (! juce::CharPointer_UTF8::isValidString (text, numBytes))
            return {};

        if (nestingDepth (text, (size_t) numBytes, maximumNesting) > maximumNesting)
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, numBytes));
    }

    void addMissingParameter (juce::XmlElement& root, const juce::String& parameterID, float value)
    {
        // The tree matches children to parameters by their "id" alone, whatever their tag.
        for (auto* child : root.getChildIterator())
            if (child->getStringAttribute ("id") == parameterID)
                return;

        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", parameterID);
        child->setAttribute ("value", (double) value);
    }
}
