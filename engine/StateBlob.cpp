/*
 * Turns a binary state blob into parsed XML, or refuses it with a reason, and fills in parameters
 * that such XML lacks. Reading goes from cheap to costly: the header and stated length, the UTF-8
 * check, a linear scan of the raw text against fixed limits, and only then the parser, followed by
 * a walk over the parsed attributes. Each step relies on the ones before it, so their order
 * matters. Nothing is kept between calls.
 */
#include "StateBlob.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 magicNumber = 0x21324356;

    // The length test comes first, so the comparison does not read past the remaining bytes; the
    // text needs no terminating zero.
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

        // An unterminated construct uses up the rest of the text, which ends the caller's loop.
        return end;
    }

    // Reports the first limit exceeded, or an empty string when the markup is acceptable. The
    // limits are inclusive: 32 levels pass, 33 do not.
    juce::String problemWith (const StateBlob::Markup& markup)
    {
        if (markup.hasDeclaration)
            return "its XML has a document type or entity declaration";

        if (markup.deepestNesting > StateBlob::maximumNesting)
            return "its XML nests more than " + juce::String (StateBlob::maximumNesting) + " levels deep";

        if (markup.elements > StateBlob::maximumElements)
            return "its XML has more than " + juce::String (StateBlob::maximumElements) + " elements";

        if (markup.attributes > StateBlob::maximumAttributes)
            return "its XML has more than " + juce::String (StateBlob::maximumAttributes) + " attributes";

        if (markup.mostReferencesInAValue > StateBlob::maximumReferencesInAValue)
            return "its XML has an attribute value with more than " + juce::String (StateBlob::maximumReferencesInAValue) + " references";

        return {};
    }

    /** The value tree decodes an attribute named "base64:..." into a block of the size its value
        names, however large or negative that is. */
    bool hasEncodedAttribute (const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeName (i).startsWith ("base64:"))
                return true;

        // The recursion goes as deep as the elements nest, so read() calls this only after the
        // nesting limit has been checked.
        for (auto* child : element.getChildIterator())
            if (hasEncodedAttribute (*child))
                return true;

        return false;
    }
}

namespace StateBlob
{
    // Walks the text once without building anything. Every branch moves `i` forward, so the loop
    // ends on malformed text too. For <a b="x>y" c='&lt;&gt;'/> it counts one element, two
    // attributes and at most two references in a value.
    Markup scan (const char* text, size_t numBytes)
    {
        Markup markup;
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

            // Comments and CDATA must be tested before the plain "<!", which would match them as
            // well and flag them as declarations.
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
                // Surplus closing tags stop at zero; a negative depth would make later nesting
                // look shallower than it is.
                depth = juce::jmax (0, depth - 1);
                i = skipPast (text, i + 2, numBytes, ">");
            }
            else
            {
                // An opening tag: find its end, counting its quoted values and the references in them.
                char quote = 0;
                int references = 0;
                auto j = i + 1;

                for (; j < numBytes; ++j)
                {
                    // Inside a value only the same quote character ends it, so a '>' or the other
                    // kind of quote there is ordinary text.
                    if (quote != 0)
                    {
                        if (text[j] == quote)
                        {
                            quote = 0;
                            markup.mostReferencesInAValue = juce::jmax (markup.mostReferencesInAValue, references);
                        }
                        else if (text[j] == '&')
                        {
                            ++references;
                        }
                    }
                    else if (text[j] == '"' || text[j] == '\'')
                    {
                        quote = text[j];
                        references = 0;
                        ++markup.attributes;
                    }
                    else if (text[j] == '>')
                    {
                        break;
                    }
                }

                ++markup.elements;

                // A self-closing element leaves the depth alone, so a root with only such children
                // has a nesting of 1. A tag cut off by the end of the text counts as opened.
                if (! (j < numBytes && text[j - 1] == '/'))
                    markup.deepestNesting = juce::jmax (markup.deepestNesting, ++depth);

                // After a cut-off tag this is one past the end, which still stops the outer loop.
                i = j + 1;
            }
        }

        return markup;
    }

    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, juce::String* whyNot)
    {
        const auto refuse = [whyNot] (const juce::String& reason) -> std::unique_ptr<juce::XmlElement>
        {
            if (whyNot != nullptr)
                *whyNot = reason;

            return {};
        };

        // The header takes 8 bytes, so at least one byte of text must follow it.
        if (data == nullptr || sizeInBytes <= 8)
            return refuse ("it is too short to be a state");

        if (juce::ByteOrder::littleEndianInt (data) != magicNumber)
            return refuse ("it does not start like a state");

        // A stated length above the int range turns negative here and is refused below with zero.
        // In a blob of 100 bytes, lengths from 1 to 92 are accepted.
        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        // A text shorter than its stated length is a cut-off blob: part of the state is lost, and
        // the lenient parser might still accept what is left, so it is refused as a whole.
        if (length <= 0 || length > sizeInBytes - 8)
            return refuse ("its stated length does not match its size");

        const auto* text = static_cast<const char*> (data) + 8;

        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return refuse ("its text is not UTF-8");

        // This has to come before parsing, because the limits exist to bound the parser's work.
        if (const auto problem = problemWith (scan (text, (size_t) length)); problem.isNotEmpty())
            return refuse (problem);

        auto xml = juce::parseXML (juce::String::fromUTF8 (text, length));

        if (xml == nullptr)
            return refuse ("its text is not XML");

        // The scan does not look at attribute names, so this check needs the parsed tree.
        if (hasEncodedAttribute (*xml))
            return refuse ("its XML has an encoded (base64:) attribute");

        return xml;
    }

    void completeParameter (juce::XmlElement& root, const juce::String& parameterID, float currentValue, float defaultValue)
    {
        // The tree matches children to parameters by their "id" alone, whatever their tag, and
        // reads a value as text turned into a double, then into a float.
        bool named = false;

        for (auto* child : root.getChildIterator())
        {
            // There is no early exit: if several children carry the same id, each one is checked
            // and repaired.
            if (child->getStringAttribute ("id") != parameterID)
                continue;

            named = true;

            // The test is made after narrowing to float: 1e300 is finite as a double but not as a
            // float, so it is replaced by the default. Text that is no number reads as 0 and is
            // kept.
            if (! child->hasAttribute ("value") || ! std::isfinite ((float) child->getStringAttribute ("value").getDoubleValue()))
                child->setAttribute ("value", (double) defaultValue);
        }

        // A child whose value was repaired counts as named, so no second one is added for it.
        if (! named)
        {
            auto* child = root.createNewChildElement ("PARAM");
            child->setAttribute ("id", parameterID);
            child->setAttribute ("value", (double) currentValue);
        }
    }
}
