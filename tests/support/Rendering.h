#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

/** Driving any audio processor block by block and measuring what comes out. Framework only, so
    both the tests of our own code and the tests of the built plug-ins use it. */

/** A MIDI event at a sample position of the whole rendering. */
struct TimedMidi
{
    int sample;
    juce::MidiMessage message;
};

TimedMidi noteOn (int sample, int note, float velocity = 0.8f, int channel = 1);
TimedMidi noteOff (int sample, int note, int channel = 1);

/** Renders numSamples through processBlock in blocks whose sizes are taken from `blockSizes` in
    turn, delivering each event in the block that contains it, over the processor's channels.
    The processor must be prepared. */
juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, const std::vector<int>& blockSizes,
                                 const std::vector<TimedMidi>& events = {});

/** The same in blocks of one size. */
juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, int blockSize, const std::vector<TimedMidi>& events = {});

/** The same, with every block that starts within `bypassed` handed to processBlockBypassed, and
    the processor's bypass parameter (if it has one) on meanwhile, as a host does while its user
    bypasses the plug-in. */
juce::AudioBuffer<float> renderBypassing (juce::AudioProcessor& processor, int numSamples, int blockSize, const std::vector<TimedMidi>& events,
                                          juce::Range<int> bypassed);

/** The root-mean-square level of a channel over a range of samples. */
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples);

/** The frequency of a steady tone, from its interpolated upward zero crossings. */
double zeroCrossingFrequency (const float* samples, int numSamples, double sampleRate);

/** Whether every sample is a finite number. */
bool allFinite (const juce::AudioBuffer<float>& buffer);
