#include "Rendering.h"
#include "engine/VelmoraAudioProcessor.h"

void setParameter (VelmoraAudioProcessor& processor, const juce::String& parameterID, float value)
{
    auto* parameter = processor.apvts.getParameter (parameterID);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float parameterValue (VelmoraAudioProcessor& processor, const juce::String& parameterID)
{
    return processor.apvts.getRawParameterValue (parameterID)->load();
}
