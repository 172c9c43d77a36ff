/*
 * Finds where the processor's blob ends by working back from the end of a state: marker, size
 * field, wrapper data, separator. The wrapper data must then match, byte for byte, one of two
 * forms built here with the framework's own serialiser.
 */
#include "plugin/Vst3ComponentState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
    constexpr char marker[] = "JUCEPrivateData";
    // Leaves out the terminating zero, so 15 bytes.
    constexpr size_t markerSize = sizeof (marker) - 1;
    constexpr size_t sizeField = 8;
    constexpr size_t separator = 8;

    /** The wrapper's data as the wrapper writes it for one bypass flag. */
    juce::MemoryBlock wrapperData (bool bypassed)
    {
        juce::ValueTree data (marker);
        data.setProperty ("Bypass", juce::var (bypassed), nullptr);
        juce::MemoryOutputStream out;
        data.writeToStream (out);
        return out.getMemoryBlock();
    }

    bool isWrapperData (const char* bytes, size_t numBytes)
    {
        // Built once, on the first call; later calls only compare.
        static const juce::MemoryBlock forms[] { wrapperData (false), wrapperData (true) };

        for (const auto& form : forms)
            if (form.getSize() == numBytes && std::memcmp (form.getData(), bytes, numBytes) == 0)
                return true;

        return false;
    }
}

namespace Vst3ComponentState
{
    std::optional<size_t> processorBlobSize (const void* data, size_t numBytes)
    {
        if (numBytes > maximumSize)
            return std::nullopt;

        const auto* bytes = static_cast<const char*> (data);

        if (numBytes < markerSize || std::memcmp (bytes + numBytes - markerSize, marker, markerSize) != 0)
            return numBytes;

        const auto framing = separator + sizeField + markerSize;

        if (numBytes < framing)
            return std::nullopt;

        const auto wrapperDataSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + numBytes - markerSize - sizeField);

        // Read as unsigned, a negative size is huge and fails here, so the subtraction below
        // cannot wrap.
        if (wrapperDataSize > numBytes - framing)
            return std::nullopt;

        // The framing is 8 + 8 + 15 = 31 bytes: a 131-byte state whose size field says 40 has a
        // blob of 60.
        const auto blobSize = numBytes - framing - (size_t) wrapperDataSize;
        const char zeros[separator] {};

        if (std::memcmp (bytes + blobSize, zeros, separator) != 0 || ! isWrapperData (bytes + blobSize + separator, (size_t) wrapperDataSize))
            return std::nullopt;

        return blobSize;
    }
}
