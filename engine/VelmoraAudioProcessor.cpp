#include "VelmoraAudioProcessor.h"
#include "EnvelopeTimes.h"
#include "FiniteParameter.h"
#include "Parameters.h"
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
    takeNewTime();
}

VelmoraAudioProcessor::~VelmoraAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VelmoraAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : parameterTable)
        layout.add (std::make_unique<FiniteParameter> (row));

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
    takeNewTime();

    for (auto* voice : voices)
        voice->prepare (sampleRate, samplesPerBlock);

    spaceStage.prepare (sampleRate, samplesPerBlock, numChannels);
    ageStage.prepare (sampleRate, samplesPerBlock, numChannels);
    outputGain.prepare (sampleRate);
    queuedNotes.prepare (sampleRate);

    preparedBlockSize = juce::jmax (0, samplesPerBlock);
    preparedChannels = numChannels;

    // The LV2 wrapper prepares each new instance once, right after making it.
    lv2Values.announce();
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
    takeNewTime();

    const auto numSamples = buffer.getNumSamples();
    buffer.clear();

    // Only the prepared channels are rendered. A block before any prepare stays silent.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);

    if (numChannels <= 0 || preparedBlockSize <= 0)
        return;

    // The voices render the whole block in one call, so that each event is handled once and at its
    // own sample (the voices cut long requests to their buffers themselves); a block of no samples
    // still hands its events over, so its notes start. The stages run in pieces no longer than the
    // prepared block, so that none works past the buffers it sized.
    juce::AudioBuffer<float> output (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    synth.renderNextBlock (output, queuedNotes.mergeWith (midiMessages, numSamples), 0, numSamples);

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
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

    // A parameter whose value is missing or not a finite number goes to its default; one that
    // the stored state does not mention keeps the value it has.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            StateBlob::completeParameter (*xml, withId->getParameterID(), withId->convertFrom0to1 (withId->getValue()),
                                          withId->convertFrom0to1 (withId->getDefaultValue()));

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
    lv2Values.announce();
}

void VelmoraAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::gain)
        outputGain.setLevelDecibels (newValue);

    if (parameterID == ParameterIds::time)
        time.store (newValue);
}

void VelmoraAudioProcessor::takeNewTime() noexcept
{
    float x = 0.0f;

    if (! time.takeIfChanged (x))
        return;

    // The parameter's grid arithmetic in single precision delivers 0.50 as 0.49999997 and 1.00
    // as 0.99999994; back on the exact grid, 0.50 takes the slow envelope and 1.00 a sustain of 0.
    const auto e = EnvelopeTimes::fromTime ((float) (std::round ((double) x * 100.0) / 100.0));

    for (auto* voice : voices)
        voice->setEnvelopeParameters (e.attack, e.decay, e.sustain, e.release);
}
