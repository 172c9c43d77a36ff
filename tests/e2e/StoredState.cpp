/*
 * Carries the processor's state between a settings file and the tests. Reading goes from file to
 * XML to encoded text to raw bytes to parameters, and a failing step returns an empty optional.
 * Writing stores its text unchecked, so a test can plant a value that readBlob refuses.
 */
#include "tests/e2e/StoredState.h"

namespace StoredState
{
    std::optional<std::vector<Parameter>> readParameters (const juce::File& settingsFile, juce::String& error, juce::MemoryBlock* blob)
    {
        const auto stored = readBlob (settingsFile, error);

        if (! stored.has_value())
            return {};

        // Copied before decoding, so the caller has the raw bytes even when decode then fails.
        if (blob != nullptr)
            *blob = *stored;

        return StateBlobs::decode (*stored, error);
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

        // The search matches a child of any tag, hence the tag check that follows.
        const auto* value = xml->getChildByAttribute ("name", "filterState");

        if (value == nullptr || ! value->hasTagName ("VALUE"))
        {
            error = "the settings file has no filterState value:\n" + settingsFile.loadFileAsString();
            return {};
        }

        juce::MemoryBlock blob;

        // MemoryBlock's format puts the byte count and a dot before the characters, so ordinary
        // base-64 text fails here.
        if (! blob.fromBase64Encoding (value->getStringAttribute ("val")))
        {
            error = "filterState is not in the framework's base-64 encoding";
            return {};
        }

        return blob;
    }

    bool writeSettings (const juce::File& settingsFile, const juce::String& storedState)
    {
        juce::XmlElement properties ("PROPERTIES");
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", "filterState");
        value->setAttribute ("val", storedState);

        // createDirectory also succeeds on an existing folder; if it fails, nothing is written.
        return settingsFile.getParentDirectory().createDirectory() && properties.writeTo (settingsFile);
    }
}
