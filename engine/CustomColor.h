#pragma once

#include "engine/LatestValue.h"
#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The Color stage: an arctangent waveshaper, y = atan(x * drive) / drive, driven by "color".

    Quiet signals keep their level, loud ones are squashed towards pi / (2 * drive). At a drive of
    exactly 1 the stage is off and the block passes bit for bit. The listener only stores the
    newest drive; the audio thread takes it at the start of each block.
*/
class CustomColor : public juce::AudioProcessorValueTreeState::Listener
{
public:
    CustomColor();

    /** Any thread, never blocks. Acts on "color" only. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Audio thread: works in place on every channel and sample. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    LatestValue color { defaultValueOf (ParameterIds::color) };
    bool enabled = false;   // audio thread
    float drive = 1.0f;     // audio thread

    JUCE_DECLARE_NON_COPYABLE (CustomColor)
};
