/*
 * Wraps text in the layout of a state blob by writing to a memory stream.
 */
#include "StateBlobText.h"

juce::MemoryBlock blobAround (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // writeInt is little-endian, so these bytes come out as 56 43 32 21.
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}
