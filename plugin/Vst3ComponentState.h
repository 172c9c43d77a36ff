#pragma once

#include "state/StateBlob.h"

#include <juce_core/juce_core.h>
#include <optional>

/**
    The component state that the framework's VST3 wrapper writes and reads back: the processor's
    state blob, then 8 zero bytes, the wrapper's own data (a value tree that holds its bypass
    flag), the size of that data as 8 little-endian bytes and the marker "JUCEPrivateData". A
    state without the marker is the processor's blob alone.

    The wrapper reads the size back without holding it against the length of the state, so a
    damaged session made it read far outside the state. The VST3 entry point asks this first.
*/
namespace Vst3ComponentState
{
    /** The most a component state can hold: the largest state blob and the wrapper's data. */
    constexpr size_t maximumSize = StateLimits::maximumSize + 4096;

    /** How many bytes at the start of `data` are the processor's blob, or nothing unless the
        state is one the wrapper could have written: the blob alone, or the blob followed by the
        wrapper's data in exactly the form the wrapper writes for either bypass flag. */
    std::optional<size_t> processorBlobSize (const void* data, size_t numBytes);
}
