#include "VelmoraAudioProcessor.h"
#include "ParameterIds.h"
#include "StateBlob.h"
#include "SynthSound.h"
#include "SynthVoice.h"
#include "../editor/VelmoraAudioProcessorEditor.h"

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      presetDirectory (juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory)),
      apvts (*this, nullptr, "APVTS", createParameterLayout())
{
    synth.addSound (new SynthSound());

    for (auto& voice : voices)
    {
        voice = new SynthVoice();
        synth.addVoice (voice);
    }

    apvts.addParameterListener (ParameterIds::gain, this);
    apvts.addParameterListener (ParameterIds::time, this);
    apvts.addParameterListener (ParameterIds::space, &spaceStage);
    apvts.addParameterListener (ParameterIds::color, &colorStage);
    apvts.addParameterListener (ParameterIds::age, &ageStage);

    parameterChanged (ParameterIds::gain, 0.0f);
    parameterChanged (ParameterIds::time, 0.01f);
}

VelmoraAudioProcessor::~VelmoraAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VelmoraAudioProcessor::createParameterLayout()
{
    // (ID, name, minimum, maximum, default): a linear range on a 0.01 grid.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::gain, "Output Gain", -70.0f, 12.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::time, "Time", 0.01f, 1.0f, 0.01f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::color, "Color", 1.0f, 20.0f, 1.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::space, "Space", 0.0f, 1.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIds::age, "Age", 0.01f, 1.0f, 0.01f));
    return layout;
}

const juce::String VelmoraAudioProcessor::getName() const
{
    return "Velmora";
}

void VelmoraAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = getTotalNumOutputChannels();

    synth.setCurrentPlaybackSampleRate (sampleRate);

    for (auto* voice : voices)
        voice->prepare (sampleRate, samplesPerBlock);

    spaceStage.prepare (sampleRate, samplesPerBlock, numChannels);
    ageStage.prepare (sampleRate, samplesPerBlock, numChannels);
    outputGain.prepare (sampleRate);
    queuedNotes.prepare (sampleRate);

    preparedBlockSize = juce::jmax (0, samplesPerBlock);
    preparedChannels = numChannels;
}

void VelmoraAudioProcessor::releaseResources() {}

bool VelmoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    buffer.clear();

    // Only the prepared channels are rendered, in pieces no longer than the prepared block, so that
    // no voice or stage works past the buffers it sized. A block before any prepare stays silent.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);

    if (numChannels <= 0 || preparedBlockSize <= 0)
        return;

    juce::AudioBuffer<float> output (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    const auto& midi = queuedNotes.mergeWith (midiMessages, numSamples);

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        synth.renderNextBlock (output, midi, start, length);

        juce::AudioBuffer<float> piece (output.getArrayOfWritePointers(), numChannels, start, length);
        colorStage.process (piece);
        spaceStage.process (piece);
        ageStage.process (piece);
        outputGain.process (piece, length);
    }
}

double VelmoraAudioProcessor::getTailLengthSeconds() const   { return 0.0; }
bool VelmoraAudioProcessor::acceptsMidi() const               { return true; }
bool VelmoraAudioProcessor::producesMidi() const              { return false; }
bool VelmoraAudioProcessor::isMidiEffect() const              { return false; }

juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new VelmoraAudioProcessorEditor (*this, apvts);
}

bool VelmoraAudioProcessor::hasEditor() const                 { return true; }
int VelmoraAudioProcessor::getNumPrograms()                   { return 1; }
int VelmoraAudioProcessor::getCurrentProgram()                { return 0; }
void VelmoraAudioProcessor::setCurrentProgram (int)           {}
const juce::String VelmoraAudioProcessor::getProgramName (int) { return {}; }
void VelmoraAudioProcessor::changeProgramName (int, const juce::String&) {}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = StateBlob::read (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    // A parameter that the stored state does not mention keeps the value it has.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            StateBlob::addMissingParameter (*xml, withId->getParameterID(), withId->convertFrom0to1 (withId->getValue()));

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

void VelmoraAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::gain)
        outputGain.setLevelDecibels (newValue);

    if (parameterID == ParameterIds::time)
    {
        // The parameter's grid arithmetic in single precision delivers 0.50 as 0.49999997 and 1.00
        // as 0.99999994; back on the exact grid, 0.50 takes the slow envelope and 1.00 a sustain of 0.
        const auto onGrid = (float) (std::round ((double) newValue * 100.0) / 100.0);
        const auto e = EnvelopeTimes::fromTime (onGrid);
        attackTime.store (e.attack);
        decayTime.store (e.decay);
        sustainLevel.store (e.sustain);
        releaseTime.store (e.release);

        for (auto* voice : voices)
            voice->setEnvelopeParameters (e.attack, e.decay, e.sustain, e.release);
    }
}

EnvelopeTimes VelmoraAudioProcessor::getEnvelopeTimes() const noexcept
{
    return { attackTime.load(), decayTime.load(), sustainLevel.load(), releaseTime.load() };
}
