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

    /** What no state's attributes may be: named "base64:...", which the value tree decodes into a
        block of the size its value names, however large or negative that is; or an "id" or a
        "value" twice in one element, of which the processor would take the first and write back
        the last (found by fuzzing, tests/fuzz). */
    juce::String problemWithAttributes (const juce::XmlElement& element)
    {
        int ids = 0, values = 0;

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            const auto& name = element.getAttributeName (i);

            if (name.startsWith ("base64:"))
                return "its XML has an encoded (base64:) attribute";

            ids += name == "id" ? 1 : 0;
            values += name == "value" ? 1 : 0;
        }

        if (ids > 1 || values > 1)
            return "its XML has an element with two " + juce::String (ids > 1 ? "\"id\"" : "\"value\"") + " attributes";

        for (auto* child : element.getChildIterator())
            if (const auto problem = problemWithAttributes (*child); problem.isNotEmpty())
                return problem;

        return {};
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
        else
            whyNot = problemWithAttributes (*xml);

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
