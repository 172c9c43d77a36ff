#pragma once

#include "tests/host/PluginFormats.h"
#include "tests/support/ExpectedParameters.h"
#include "tests/support/Rendering.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <array>
#include <vector>

/** Loads the built plug-in in one format as a DAW does: the format's host finds it, the format
    manager makes the instances. */
class PluginLoader
{
public:
    explicit PluginLoader (const FormatUnderTest& formatToLoad);

    /** What the format finds for the built plug-in. */
    juce::OwnedArray<juce::PluginDescription> findTypes() const;

    /** A new instance, or null (with a test failure) when it cannot be made. */
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512) const;

    const FormatUnderTest& format;

private:
    juce::AudioPluginFormatManager manager;
};

/** A test of the built plug-in, once for each format. */
class HostedPluginTest : public ::testing::TestWithParam<FormatUnderTest>
{
protected:
    juce::OwnedArray<juce::PluginDescription> findTypes() const { return loader.findTypes(); }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512) const { return loader.load (sampleRate, blockSize); }

    const FormatUnderTest& format = GetParam();
    const PluginLoader loader { format };
};

/** The parameter with this name (the one thing both formats show unchanged), or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

/** The five parameters in the processor's order; a test failure for each one missing. */
std::vector<juce::AudioProcessorParameter*> processorParameters (juce::AudioProcessor& processor);

/** Sets a parameter to a real value through the plug-in's own text conversion, as a host's
    text entry does. */
void setRealValue (juce::AudioProcessorParameter& parameter, float value);

/** A parameter's real value, from the plug-in's own text for it. */
float realValue (const juce::AudioProcessorParameter& parameter);

/** The largest magnitude over a range of samples of a channel. */
float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples);

/** The frequency of a MIDI note in equal temperament with A4 (69) at 440 Hz. */
double noteFrequency (int note);
