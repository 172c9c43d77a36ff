#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/**
    The application's settings file as the tests read and write it: an XML PROPERTIES file whose
    "filterState" value holds the processor's state blob in the framework's own base-64 flavour.
    The blob is checked byte by byte here, not through the processor's reader, so that a fault in
    the writer and the same fault in the reader cannot cancel out.
*/
namespace StoredState
{
    struct Parameter
    {
        juce::String id;
        double value;
    };

    /** The settings file that the application keeps in `home`. */
    juce::File settingsFileIn (const juce::File& home);

    /** The decoded "filterState" value; an error text when the file, the value or its encoding is missing or broken. */
    std::optional<juce::MemoryBlock> readBlob (const juce::File& settingsFile, juce::String& error);

    /** The PARAM elements of a blob in their stored order; an error text when the layout is not
        magic "VC2!", a little-endian length equal to the size less nine, that many bytes of
        one-line XML with an APVTS root, then one zero byte. */
    std::optional<std::vector<Parameter>> decode (const juce::MemoryBlock& blob, juce::String& error);

    /** A blob in the processor's layout holding these parameters. */
    juce::MemoryBlock encode (const std::vector<Parameter>& parameters);

    /** Writes a settings file holding only this "filterState" value (a blob in the framework's
        base-64 form, or any other text). */
    bool writeSettings (const juce::File& settingsFile, const juce::String& storedState);
}
