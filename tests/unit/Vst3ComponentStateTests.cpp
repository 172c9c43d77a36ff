#include "tests/support/StateBlobs.h"
#include "tests/fuzz/properties/PropertySupport.h"
#include "plugin/Vst3ComponentState.h"

#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

// The framing of a VST3 component state as the framework's wrapper writes it: the processor's
// blob, 8 zero bytes, the wrapper's value tree with its bypass flag, the tree's size as 8
// little-endian bytes and "JUCEPrivateData". Only exactly that, or a blob alone, gets through.

namespace
{
    /** `state` with the 8 bytes before the marker set to `size`. */
    juce::MemoryBlock withSizeField (juce::MemoryBlock state, juce::uint64 size)
    {
        auto* field = static_cast<juce::uint8*> (state.getData()) + state.getSize() - 15 - 8;

        for (int i = 0; i < 8; ++i)
            field[i] = (juce::uint8) (size >> (8 * i));

        return state;
    }

    juce::MemoryBlock withByte (juce::MemoryBlock state, size_t index, char value)
    {
        state[index] = value;
        return state;
    }
}

TEST (Vst3ComponentState, PassesOnlyWhatTheWrapperWrites)
{
    const auto blob = StateBlobs::withParameters (StateBlobs::storedDefaults());
    const auto state = PropertySupport::asTheVst3WrapperWrites (blob, false);
    const auto wrapperDataSize = state.getSize() - blob.getSize() - 8 - 8 - 15;

    const struct
    {
        const char* name;
        juce::MemoryBlock state;
        std::optional<size_t> blobSize;
    } rows[] = {
        { "as written", state, blob.getSize() },
        { "as written, bypassed", PropertySupport::asTheVst3WrapperWrites (blob, true), blob.getSize() },
        { "a blob alone", blob, blob.getSize() },
        { "size 2^63-16", withSizeField (state, 0x7ffffffffffffff0ull), std::nullopt },
        { "size 2^64-1", withSizeField (state, ~0ull), std::nullopt },
        { "size 1 MiB", withSizeField (state, 1u << 20), std::nullopt },
        { "size 64 beyond the data", withSizeField (state, wrapperDataSize + 64), std::nullopt },
        { "size one short", withSizeField (state, wrapperDataSize - 1), std::nullopt },
        { "size 0", withSizeField (state, 0), std::nullopt },
        { "no zero bytes before the data", withByte (state, blob.getSize() + 3, 1), std::nullopt },
        { "other data of the wrapper", withByte (state, state.getSize() - 15 - 8 - 1, 7), std::nullopt },
        { "only the marker", juce::MemoryBlock ("JUCEPrivateData", 15), std::nullopt },
        { "larger than any state", juce::MemoryBlock (Vst3ComponentState::maximumSize + 1, true), std::nullopt },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (Vst3ComponentState::processorBlobSize (row.state.getData(), row.state.getSize()), row.blobSize);
    }
}
