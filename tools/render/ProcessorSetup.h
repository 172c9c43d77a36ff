#pragma once

#include "tools/render/RenderOptions.h"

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
    /** Without a `stateFile` the defaults stay. Exit code 5, naming the file and the reason, for a
        state file that cannot be read, cannot hold a state or holds one the processor refuses;
        6 for an override of an unknown parameter. */
    std::optional<RenderError> apply (VelmoraAudioProcessor& processor, const std::optional<juce::File>& stateFile,
                                      const std::vector<ParameterOverride>& overrides, std::optional<juce::int64> noiseSeed);
}
