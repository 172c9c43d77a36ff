#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <string>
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

    /** What a fresh processor stores, in the stored order. */
    inline const std::vector<Parameter> defaultParameters {
        { "age", 0.01 }, { "color", 1.0 }, { "gain", 0.0 }, { "space", 0.0 }, { "time", 0.01 }
    };

    /** Stored values come back through float parameters. */
    constexpr double valueTolerance = 1.0e-4;

    /** The parameter with this ID, or null. */
    const Parameter* find (const std::vector<Parameter>& parameters, const juce::String& id);

    /** "id=value id=value ...", for messages. */
    std::string listed (const std::vector<Parameter>& parameters);

    /** The settings file that the application keeps in `home`. */
    juce::File settingsFileIn (const juce::File& home);

    /** The decoded "filterState" value; an error text when the file, the value or its encoding is missing or broken. */
    std::optional<juce::MemoryBlock> readBlob (const juce::File& settingsFile, juce::String& error);

    /** The PARAM elements of a blob in their stored order; an error text when the layout is not
        magic "VC2!", a little-endian length equal to the size less nine, that many bytes of
        one-line XML with an APVTS root, then one zero byte. */
    std::optional<std::vector<Parameter>> decode (const juce::MemoryBlock& blob, juce::String& error);

    /** readBlob, then decode: the parameters stored in a settings file, and its blob in `blob` if
        given; an error text when either step fails. */
    std::optional<std::vector<Parameter>> readParameters (const juce::File& settingsFile, juce::String& error,
                                                          juce::MemoryBlock* blob = nullptr);

    /** A blob in the processor's layout holding these parameters. */
    juce::MemoryBlock encode (const std::vector<Parameter>& parameters);

    /** Writes a settings file holding only this "filterState" value (a blob in the framework's
        base-64 form, or any other text). */
    bool writeSettings (const juce::File& settingsFile, const juce::String& storedState);
}
