/*
 * Lays out a VST3 preset in memory in one forward pass, with every offset worked out from the
 * state's size beforehand.
 */
#include "tools/sounds/Vst3PresetFile.h"

namespace Vst3PresetFile
{
    namespace
    {
        constexpr int formatVersion = 1;
        constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    }

    juce::MemoryBlock make (const juce::String& componentClassId, const juce::MemoryBlock& stateBlob)
    {
        jassert (componentClassId.length() == 32 && componentClassId.containsOnly ("0123456789ABCDEF"));

        juce::MemoryOutputStream out;
        // With a header of 48 bytes, a state of 100 bytes puts the chunk list at offset 148, and
        // the "Comp" entry gives offset 48 and size 100.
        const auto stateSize = (juce::int64) stateBlob.getSize();

        out.write ("VST3", 4);
        out.writeInt (formatVersion);
        out.write (componentClassId.toRawUTF8(), 32);
        out.writeInt64 (headerSize + stateSize);

        out << stateBlob;

        out.write ("List", 4);
        out.writeInt (1);
        out.write ("Comp", 4);
        out.writeInt64 (headerSize);
        out.writeInt64 (stateSize);

        return out.getMemoryBlock();
    }
}
