#pragma once

#include <juce_core/juce_core.h>

class VelmoraAudioProcessor;

/** Reaching the processor as a knob or a host does, for the tests and the benchmarks. */

/** Sets a parameter to a real (not normalised) value and notifies its listeners, as a knob does. */
void setParameter (VelmoraAudioProcessor& processor, const juce::String& parameterID, float value);

/** The parameter's real value. */
float parameterValue (VelmoraAudioProcessor& processor, const juce::String& parameterID);

/** How many of the synthesiser's voices are sounding. Not while processing. */
int soundingVoices (const VelmoraAudioProcessor& processor);
