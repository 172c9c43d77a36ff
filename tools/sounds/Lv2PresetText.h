#pragma once

#include <juce_core/juce_core.h>

/**
    An LV2 preset as a Turtle document: a pset:Preset with its label and description that applies
    to the plug-in, whose state is the one property under which the framework's LV2 wrapper keeps
    the whole state (<plug-in URI>:StateString), holding the processor's state blob in the
    framework's base64 form (MemoryBlock::toBase64Encoding), exactly as the wrapper stores it in a
    host's session. The plug-in restores it as it restores a session.
*/
namespace Lv2PresetText
{
    /** `label` and `description` go into Turtle strings as they are: plain text without quotes,
        backslashes or line breaks (see FactorySoundRules). */
    juce::String make (const juce::String& presetUri, const juce::String& pluginUri, const juce::String& label, const juce::String& description,
                       const juce::MemoryBlock& stateBlob);
}
