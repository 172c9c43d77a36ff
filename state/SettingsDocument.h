#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    The standalone application's settings file as text: a PROPERTIES root with one VALUE element
    per key, its value in a "val" attribute (files written by the framework may hold a value that
    is XML as a child element instead).

    Reading is the door the settings pass before the framework sees any of them: the text as a
    whole is checked with the rules of a state (no document type, bounded nesting and reference
    work, see StateBlob), then only the keys the application writes are kept, each bounded in size
    and, for the audio setup that the framework parses again as XML, checked the same way. What
    is unknown or too large is dropped and named. Writing puts every value in an attribute, so no
    value is turned into elements, and what is written reads back within the same bounds.
*/
namespace SettingsDocument
{
    struct Contents
    {
        juce::StringPairArray values;

        /** What was dropped and why, one line each ("an unknown key \"x\"", at most a few, then a count). */
        juce::StringArray dropped;
    };

    /** The values of the settings text `text`, or nothing with `whyNot` saying why the text as a
        whole cannot be read safely ("its XML nests more than 32 levels deep"). */
    std::optional<Contents> read (const juce::MemoryBlock& text, juce::String& whyNot);

    /** The settings text for `values`. */
    juce::MemoryBlock write (const juce::StringPairArray& values);

    /** Why `value` cannot be kept under `key`, or an empty string when it can. */
    juce::String problemWithValue (const juce::String& key, const juce::String& value);
}
