#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

class VelmoraAudioProcessor;

/** A MIDI event at a sample position of the whole rendering. */
struct TimedMidi
{
    int sample;
    juce::MidiMessage message;
};

TimedMidi noteOn (int sample, int note, float velocity = 0.8f, int channel = 1);
TimedMidi noteOff (int sample, int note, int channel = 1);

/** Renders numSamples through processBlock in blocks of blockSize, delivering each event in the
    block that contains it. The processor must be prepared. */
juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, int blockSize,
                                 const std::vector<TimedMidi>& events = {}, int numChannels = 2);

/** Sets a parameter to a real (not normalised) value and notifies its listeners, as a knob does. */
void setParameter (VelmoraAudioProcessor& processor, const juce::String& parameterID, float value);

/** The parameter's real value. */
float parameterValue (VelmoraAudioProcessor& processor, const juce::String& parameterID);

/** The root-mean-square level of a channel over a range of samples. */
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples);

/** The frequency of a steady tone, from the zero crossings of a range of samples. */
double zeroCrossingFrequency (const float* samples, int numSamples, double sampleRate);
