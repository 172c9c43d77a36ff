#pragma once

#include "Expected.h"

#include <juce_core/juce_core.h>

/**
    A state or preset file given with --state: the processor's state blob, nothing more.

    The processor ignores a blob it does not accept without saying so, so the file is checked
    here by the same rules it applies (the blob reader's checks, then the root element's name,
    compared as the processor compares it), and a refusal becomes an error instead of a render
    from the defaults.
*/
namespace StateFile
{
    /** The blob in `file`, or exit code 5 with the reason: the file cannot be read, or it holds
        no state that a processor whose state is called `stateType` accepts. */
    Expected<juce::MemoryBlock> load (const juce::File& file, const juce::Identifier& stateType);

    /** True when the processor would take `blob` as its state. */
    bool isAcceptable (const juce::MemoryBlock& blob, const juce::Identifier& stateType);
}
