#include "HostStates.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ProcessorBlob
{
    namespace
    {
        constexpr const char* magic = "VC2!";
        constexpr size_t headerSize = 8;
    }

    juce::MemoryBlock make (const ParameterValues& values)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <APVTS>");

        for (const auto& [id, value] : values)
            text << "<PARAM id=\"" << id << "\" value=\"" << juce::String (value, 6) << "\"/>";

        text << "</APVTS>";

        const auto length = (juce::uint32) text.getNumBytesAsUTF8();
        const juce::uint8 littleEndianLength[] { (juce::uint8) length, (juce::uint8) (length >> 8),
                                                 (juce::uint8) (length >> 16), (juce::uint8) (length >> 24) };
        juce::MemoryBlock blob;
        blob.append (magic, 4);
        blob.append (littleEndianLength, 4);
        blob.append (text.toRawUTF8(), length);
        blob.append ("", 1);
        return blob;
    }

    ::testing::AssertionResult hasTheLayout (const juce::MemoryBlock& blob)
    {
        const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
        const auto size = blob.getSize();

        if (size <= headerSize + 1)
            return ::testing::AssertionFailure() << "only " << size << " bytes";

        if (std::memcmp (bytes, magic, 4) != 0)
            return ::testing::AssertionFailure() << "starts with " << juce::String::toHexString (bytes, 4);

        const auto length = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);

        if (length != size - headerSize - 1)
            return ::testing::AssertionFailure() << "length field " << length << " for " << size << " bytes";

        if (bytes[size - 1] != 0)
            return ::testing::AssertionFailure() << "no zero byte at the end";

        const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes) + headerSize, (int) length));

        if (xml == nullptr || ! xml->hasTagName ("APVTS"))
            return ::testing::AssertionFailure() << "the text is not an APVTS element";

        return ::testing::AssertionSuccess();
    }

    ParameterValues values (const juce::MemoryBlock& blob)
    {
        if (! hasTheLayout (blob))
            return {};

        const auto* text = static_cast<const char*> (blob.getData()) + headerSize;
        const auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) (blob.getSize() - headerSize - 1)));
        ParameterValues result;

        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            result[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

        return result;
    }
}

namespace Vst3State
{
    namespace
    {
        /** The component state up to the end that the blob's own length field gives, when the
            wrapper's data follows it (starting with 8 zero bytes); otherwise all of it. */
        juce::MemoryBlock withoutWrapperData (const juce::MemoryBlock& componentState)
        {
            const auto size = componentState.getSize();
            const auto* bytes = static_cast<const char*> (componentState.getData());

            if (size < 8)
                return componentState;

            const auto blobSize = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 9;
            const char separator[8] {};

            if (blobSize + sizeof (separator) > size || std::memcmp (bytes + blobSize, separator, sizeof (separator)) != 0)
                return componentState;

            return { bytes, blobSize };
        }
    }

    juce::MemoryBlock processorBlob (const juce::MemoryBlock& hostState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
            return {};

        juce::MemoryBlock componentState;

        if (auto* component = xml->getChildByName ("IComponent"))
            componentState.fromBase64Encoding (component->getAllSubText());

        return withoutWrapperData (componentState);
    }

    juce::MemoryBlock withProcessorBlob (const juce::MemoryBlock& savedState, const juce::MemoryBlock& processorBlob)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (savedState.getData(), (int) savedState.getSize());

        if (xml == nullptr)
            return {};

        // The wrapper reads a component state without data of its own as the processor's blob alone.
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (processorBlob.toBase64Encoding());
        }

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }
}

namespace Lv2State
{
    namespace
    {
        const juce::String propertyUri ("<http://velmora.invalid/synth:StateString>");

        /** Where the property's quoted value starts and ends (after the closing quote), or -1s. */
        juce::Range<int> findValue (const juce::String& turtle)
        {
            const auto property = turtle.indexOf (propertyUri);

            if (property < 0)
                return { -1, -1 };

            const auto open = turtle.indexOfChar (property + propertyUri.length(), '"');
            const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
            return close < 0 ? juce::Range<int> { -1, -1 } : juce::Range<int> { open, close + 1 };
        }
    }

    juce::MemoryBlock processorBlob (const juce::MemoryBlock& hostState)
    {
        const auto turtle = hostState.toString();
        const auto value = findValue (turtle);

        if (value.getStart() < 0)
            return {};

        juce::MemoryBlock blob;
        blob.fromBase64Encoding (turtle.substring (value.getStart() + 1, value.getEnd() - 1));
        return blob;
    }

    juce::MemoryBlock withProcessorBlob (const juce::MemoryBlock& savedState, const juce::MemoryBlock& processorBlob)
    {
        return withStateText (savedState, processorBlob.toBase64Encoding());
    }

    juce::MemoryBlock withStateText (const juce::MemoryBlock& savedState, const juce::String& text)
    {
        const auto turtle = savedState.toString();
        const auto value = findValue (turtle);

        if (value.getStart() < 0)
            return {};

        const auto replaced = turtle.replaceSection (value.getStart(), value.getLength(), "\"" + text + "\"");
        return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
    }
}
