/*
 * Writes go through the parameter object so that its listeners hear them, while reads take the
 * atomic value that the parameter tree keeps.
 */
#include "tests/support/ProcessorAccess.h"
#include "engine/VelmoraAudioProcessor.h"

void setParameter (VelmoraAudioProcessor& processor, const juce::String& parameterID, float value)
{
    auto* parameter = processor.apvts.getParameter (parameterID);
    // The setter expects 0 to 1, so the parameter's own range converts the value first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float parameterValue (VelmoraAudioProcessor& processor, const juce::String& parameterID)
{
    return processor.apvts.getRawParameterValue (parameterID)->load();
}

int soundingVoices (const VelmoraAudioProcessor& processor)
{
    const auto& synth = processor.getSynth();
    int count = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        count += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    return count;
}
