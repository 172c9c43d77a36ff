#include "StoredState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <cstring>

namespace StoredState
{
    const Parameter* find (const std::vector<Parameter>& parameters, const juce::String& id)
    {
        for (const auto& p : parameters)
            if (p.id == id)
                return &p;

        return nullptr;
    }

    std::string listed (const std::vector<Parameter>& parameters)
    {
        juce::String text;

        for (const auto& p : parameters)
            text << p.id << "=" << p.value << " ";

        return text.toStdString();
    }

    std::optional<std::vector<Parameter>> readParameters (const juce::File& settingsFile, juce::String& error, juce::MemoryBlock* blob)
    {
        const auto stored = readBlob (settingsFile, error);

        if (! stored.has_value())
            return {};

        if (blob != nullptr)
            *blob = *stored;

        return decode (*stored, error);
    }

    juce::File settingsFileIn (const juce::File& home)
    {
        return home.getChildFile (".config").getChildFile ("Velmora.settings");
    }

    std::optional<juce::MemoryBlock> readBlob (const juce::File& settingsFile, juce::String& error)
    {
        if (! settingsFile.existsAsFile())
        {
            error = "no settings file at " + settingsFile.getFullPathName();
            return {};
        }

        const auto xml = juce::XmlDocument::parse (settingsFile);

        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        {
            error = "the settings file is not a PROPERTIES document:\n" + settingsFile.loadFileAsString();
            return {};
        }

        const auto* value = xml->getChildByAttribute ("name", "filterState");

        if (value == nullptr || ! value->hasTagName ("VALUE"))
        {
            error = "the settings file has no filterState value:\n" + settingsFile.loadFileAsString();
            return {};
        }

        juce::MemoryBlock blob;

        if (! blob.fromBase64Encoding (value->getStringAttribute ("val")))
        {
            error = "filterState is not in the framework's base-64 encoding";
            return {};
        }

        return blob;
    }

    std::optional<std::vector<Parameter>> decode (const juce::MemoryBlock& blob, juce::String& error)
    {
        const auto size = blob.getSize();
        const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

        if (size < 9)
        {
            error = "the blob has " + juce::String ((int) size) + " bytes, fewer than a header and a terminator";
            return {};
        }

        if (bytes[0] != 0x56 || bytes[1] != 0x43 || bytes[2] != 0x32 || bytes[3] != 0x21)
        {
            error = "the blob does not start with the magic bytes 56 43 32 21 but " + juce::String::toHexString (bytes, 4);
            return {};
        }

        const auto length = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);

        if (length != size - 9)
        {
            error = "the stored length is " + juce::String ((juce::int64) length) + ", the blob's size less nine is "
                  + juce::String ((juce::int64) (size - 9));
            return {};
        }

        if (bytes[size - 1] != 0)
        {
            error = "the blob does not end with a zero byte";
            return {};
        }

        const auto* textBytes = reinterpret_cast<const char*> (bytes + 8);

        if (! juce::CharPointer_UTF8::isValidString (textBytes, (int) length) || std::memchr (textBytes, 0, length) != nullptr)
        {
            error = "the text before the terminator is not UTF-8 or holds a zero byte";
            return {};
        }

        const auto text = juce::String::fromUTF8 (textBytes, (int) length);

        if (text.containsAnyOf ("\r\n"))
        {
            error = "the XML text is not one line: " + text;
            return {};
        }

        if (! text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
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

        return parameters;
    }

    juce::MemoryBlock encode (const std::vector<Parameter>& parameters)
    {
        juce::XmlElement root ("APVTS");

        for (const auto& p : parameters)
        {
            auto* child = root.createNewChildElement ("PARAM");
            child->setAttribute ("id", p.id);
            child->setAttribute ("value", p.value);
        }

        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        return blob;
    }

    bool writeSettings (const juce::File& settingsFile, const juce::String& storedState)
    {
        juce::XmlElement properties ("PROPERTIES");
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", "filterState");
        value->setAttribute ("val", storedState);

        return settingsFile.getParentDirectory().createDirectory() && properties.writeTo (settingsFile);
    }
}
