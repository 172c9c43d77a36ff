#pragma once

#include "Signals.h"

class VelmoraAudioProcessor;

/** Sets a parameter to a real (not normalised) value and notifies its listeners, as a knob does. */
void setParameter (VelmoraAudioProcessor& processor, const juce::String& parameterID, float value);

/** The parameter's real value. */
float parameterValue (VelmoraAudioProcessor& processor, const juce::String& parameterID);
