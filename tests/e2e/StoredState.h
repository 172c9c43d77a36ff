#pragma once

#include "tests/support/StateBlobs.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/**
    The application's settings file as the tests read and write it: an XML PROPERTIES file whose
    "filterState" value holds the processor's state blob in the framework's own base-64 flavour.
*/
namespace StoredState
{
    using StateBlobs::Parameter;

    /** Stored values come back through float parameters. */
    constexpr double valueTolerance = 1.0e-4;

    /** The settings file that the application keeps in `home`. */
    juce::File settingsFileIn (const juce::File& home);

    /** The decoded "filterState" value; an error text when the file, the value or its encoding is missing or broken. */
    std::optional<juce::MemoryBlock> readBlob (const juce::File& settingsFile, juce::String& error);

    /** readBlob, then StateBlobs::decode: the parameters stored in a settings file, and its blob in
        `blob` if given; an error text when either step fails. */
    std::optional<std::vector<Parameter>> readParameters (const juce::File& settingsFile, juce::String& error, juce::MemoryBlock* blob = nullptr);

    /** Writes a settings file holding only this "filterState" value (a blob in the framework's
        base-64 form, or any other text). */
    bool writeSettings (const juce::File& settingsFile, const juce::String& storedState);
}
