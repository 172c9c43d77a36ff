/*
 * Builds and takes apart state blobs by hand. withParameters writes one line of XML and sends it
 * through the two forms of around, which add the magic, the length and the zero byte; decode
 * checks the same layout from the front and stops at the first departure from it, with the reason
 * in `error`. The raw form of around takes the stated length apart from the bytes, so a header can
 * be made to disagree with its content.
 */
#include "tests/support/StateBlobs.h"
#include "tests/support/ExpectedParameters.h"

#include <algorithm>
#include <cstring>

namespace
{
    const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

namespace StateBlobs
{
    std::vector<Parameter> storedDefaults()
    {
        std::vector<Parameter> defaults;

        for (const auto& expected : expectedParameters)
            defaults.push_back ({ expected.id, (double) expected.defaultValue });

        // Sorting here makes the result independent of the order of expectedParameters.
        std::sort (defaults.begin(), defaults.end(), [] (const auto& a, const auto& b) { return a.id < b.id; });
        return defaults;
    }

    const Parameter* find (const std::vector<Parameter>& parameters, const juce::String& id)
    {
        // The loop does not stop at a match, so a later duplicate replaces an earlier one. The
        // result points into `parameters` and is valid only as long as that vector is alive and
        // unchanged.
        const Parameter* found = nullptr;

        for (const auto& p : parameters)
            if (p.id == id)
                found = &p;

        return found;
    }

    std::string listed (const std::vector<Parameter>& parameters)
    {
        juce::String text;

        for (const auto& p : parameters)
            text << p.id << "=" << p.value << " ";

        return text.toStdString();
    }

    juce::MemoryBlock around (const void* text, size_t numBytes, juce::uint32 statedLength, bool withZeroByte)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) statedLength);   // little-endian
        out.write (text, numBytes);

        if (withZeroByte)
            out.writeByte (0);

        return out.getMemoryBlock();
    }

    juce::MemoryBlock around (const juce::String& text)
    {
        const auto bytes = text.getNumBytesAsUTF8();
        // The length counts UTF-8 bytes and not characters: "é" counts as 2.
        return around (text.toRawUTF8(), bytes, (juce::uint32) bytes, true);
    }

    juce::MemoryBlock withParameters (const std::vector<Parameter>& parameters)
    {
        juce::String text (declaration);
        text << " <APVTS>";

        // Values are written with ten decimal places, so 0.5 becomes 0.5000000000 and anything
        // finer is rounded away.
        for (const auto& p : parameters)
            text << "<PARAM id=\"" << p.id << "\" value=\"" << juce::String (p.value, 10) << "\"/>";

        text << "</APVTS>";
        return around (text);
    }

    std::optional<std::vector<Parameter>> decode (const juce::MemoryBlock& blob, juce::String& error)
    {
        const auto size = blob.getSize();
        const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

        // Nine is the fixed overhead: four bytes of magic, four of length and the final zero. This
        // check has to come first, because the reads of bytes 0 to 7 and the unsigned subtraction
        // of nine below depend on it.
        if (size < 9)
        {
            error = "the blob has " + juce::String ((int) size) + " bytes, fewer than a header and a terminator";
            return {};
        }

        if (std::memcmp (bytes, "VC2!", 4) != 0)
        {
            error = "the blob does not start with the magic bytes 56 43 32 21 but " + juce::String::toHexString (bytes, 4);
            return {};
        }

        // Each byte is widened before it is shifted, so the top one cannot run into the sign bit
        // of an int. The bytes 2C 01 00 00 give 44 + 256 = 300, which calls for a blob of 309
        // bytes.
        const auto length = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);

        if (length != size - 9)
        {
            error = "the stated length is " + juce::String ((juce::int64) length) + ", the blob's size less nine is " + juce::String ((juce::int64) (size - 9));
            return {};
        }

        if (bytes[size - 1] != 0)
        {
            error = "the blob does not end with a zero byte";
            return {};
        }

        const auto* textBytes = reinterpret_cast<const char*> (bytes + 8);

        // The framework's UTF-8 check stops at a zero byte, so memchr searches the whole stated
        // length for one.
        if (! juce::CharPointer_UTF8::isValidString (textBytes, (int) length) || std::memchr (textBytes, 0, length) != nullptr)
        {
            error = "the text before the terminator is not UTF-8 or holds a zero byte";
            return {};
        }

        const auto text = juce::String::fromUTF8 (textBytes, (int) length);

        // The parser would accept line breaks and a missing declaration, so both are checked on
        // the raw text before it is parsed.
        if (text.containsAnyOf ("\r\n"))
        {
            error = "the XML text is not one line: " + text;
            return {};
        }

        if (! text.startsWith (declaration))
        {
            error = "the XML text has no declaration: " + text;
            return {};
        }

        const auto xml = juce::parseXML (text);

        if (xml == nullptr || ! xml->hasTagName ("APVTS"))
        {
            error = "the XML text is not an APVTS element: " + text;
            return {};
        }

        std::vector<Parameter> parameters;

        for (const auto* child : xml->getChildIterator())
        {
            if (! child->hasTagName ("PARAM") || ! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            {
                error = "unexpected element in the state: " + child->toString (juce::XmlElement::TextFormat().singleLine());
                return {};
            }

            parameters.push_back ({ child->getStringAttribute ("id"), child->getDoubleAttribute ("value") });
        }

        // An APVTS element without children gives an empty list, which differs from the empty
        // optional of a failure. Duplicates are kept in order, and find then picks the last.
        return parameters;
    }
}
