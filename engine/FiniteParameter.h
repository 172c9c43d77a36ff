#pragma once

#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The framework's float parameter, built from a row of the parameter table (a linear range on a
    0.01 grid), except that it ignores a normalised value that is not a finite number: a host's
    automation, a state restore or any other caller handing it a NaN or an infinity leaves its
    value as it was, so no such number can reach the listeners or the saved state.
*/
class FiniteParameter : public juce::AudioParameterFloat
{
public:
    explicit FiniteParameter (const ParameterInfo& info);

private:
    void setValue (float newValue) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};
