#pragma once

#include <juce_core/juce_core.h>

/**
    A VST3 preset file (.vstpreset) that holds the processor's state blob as the component state,
    which the framework's VST3 wrapper restores as it restores a host's saved state.

    The file format of the VST3 SDK (public.sdk/source/vst/vstpresetfile.h), little-endian:
    "VST3", the format version (1), the class ID of the plug-in's component as 32 hexadecimal
    characters, the offset of the chunk list (64 bits); then the chunks' data, here only the
    component state ("Comp"); then the chunk list: "List", the number of entries (32 bits) and
    for each its ID, offset and size (64 bits each).
*/
namespace Vst3PresetFile
{
    /** `componentClassId`: 32 hexadecimal characters (see tools/sounds/CMakeLists.txt). */
    juce::MemoryBlock make (const juce::String& componentClassId, const juce::MemoryBlock& stateBlob);
}
