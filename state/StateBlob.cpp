#include "state/StateBlob.h"
#include "state/StateLimits.h"
#include "state/MarkupScan.h"

namespace
{
    constexpr juce::uint32 magicNumber = 0x21324356;
    constexpr size_t headerSize = 8;

    /** Everything that can be checked without parsing; on success `text` and `length` locate the XML. */
    juce::String problemBeforeParsing (const void* data, size_t numBytes, const char*& text, size_t& length)
    {
        if (numBytes > StateLimits::maximumSize)
            return StateLimits::largerThan ((juce::int64) StateLimits::maximumSize);

        if (data == nullptr || numBytes <= headerSize)
            return "it is too short to be a state";

        if (juce::ByteOrder::littleEndianInt (data) != magicNumber)
            return "it does not start like a state";

        // A text shorter than its stated length is a cut-off blob: part of the state is lost, and
        // the lenient parser might still accept what is left, so it is refused as a whole.
        const auto stated = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (stated <= 0 || stated > (juce::int64) (numBytes - headerSize))
            return "its stated length does not match its size";

        text = static_cast<const char*> (data) + headerSize;
        length = (size_t) stated;

        if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
            return "its text is not UTF-8";

        return StateLimits::problemWithStateMarkup (MarkupScan::of (text, length));
    }

    /** The value tree decodes an attribute named "base64:..." into a block of the size its value
        names, however large or negative that is. */
    bool hasEncodedAttribute (const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeName (i).startsWith ("base64:"))
                return true;

        for (auto* child : element.getChildIterator())
            if (hasEncodedAttribute (*child))
                return true;

        return false;
    }
}

namespace StateBlob
{
    std::unique_ptr<juce::XmlElement> read (const void* data, size_t numBytes, juce::String& whyNot)
    {
        const char* text = nullptr;
        size_t length = 0;

        if (whyNot = problemBeforeParsing (data, numBytes, text, length); whyNot.isNotEmpty())
            return {};

        auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) length));

        if (xml == nullptr)
            whyNot = "its text is not XML";
        else if (hasEncodedAttribute (*xml))
            whyNot = "its XML has an encoded (base64:) attribute";

        return whyNot.isEmpty() ? std::move (xml) : nullptr;
    }

    juce::String problemReadingBack (const juce::MemoryBlock& blob, size_t growth)
    {
        if (blob.getSize() + growth > StateLimits::maximumSize)
            return StateLimits::largerThan ((juce::int64) StateLimits::maximumSize) + " when written";

        const char* text = nullptr;
        size_t length = 0;
        return problemBeforeParsing (blob.getData(), blob.getSize(), text, length);
    }
}
