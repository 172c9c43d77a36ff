#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>
#include <vector>

class VelmoraAudioProcessor;

/**
    Brings the processor to the sound a render asks for: the starting state first, then each
    --set in order, then the noise seed. Done before prepareToPlay, so that the output gain starts
    at its level instead of ramping to it and the reverb takes the Space settings.
*/
namespace ProcessorSetup
{
    /** An empty `state` keeps the defaults. Exit code 5 for a state the processor refuses,
        6 for an override of an unknown parameter. */
    std::optional<RenderError> apply (VelmoraAudioProcessor& processor, const juce::MemoryBlock& state, const std::vector<ParameterOverride>& overrides,
                                      std::optional<juce::int64> noiseSeed);

    /** The bytes of a state or preset file given with --state: exit code 5, naming the file and
        the reason, when it cannot be read or is too large to hold a state. */
    Expected<juce::MemoryBlock> loadState (const juce::File& file);
}
