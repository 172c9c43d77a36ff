#include "engine/VelmoraAudioProcessor.h"
#include "engine/EnvelopeTimes.h"
#include "engine/FiniteParameter.h"
#include "state/PresetFolders.h"
#include "state/StateBlob.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "editor/VelmoraAudioProcessorEditor.h"

#include <limits>

namespace
{
    constexpr int endingEventsBytes = 32768;

    // More than the text of any value a parameter can write: a float widened to a double.
    constexpr size_t longestValueText = 32;

    /** Whether a MIDI message ends notes: a note-off (or a note-on at velocity 0), the release of
        the sustain or sostenuto pedal, all notes off, all sound off. */
    bool endsNotes (const juce::uint8* data, int numBytes) noexcept
    {
        if (numBytes < 3)
            return false;

        const auto kind = data[0] & 0xf0;

        if (kind == 0x80 || (kind == 0x90 && data[2] == 0))
            return true;

        if (kind != 0xb0)
            return false;

        const auto controller = data[1];
        return ((controller == 64 || controller == 66) && data[2] < 64) || controller == 120 || controller == 123;
    }

    /** Adds an event after all of `buffer`'s, in the framework's layout of a buffer (the event's
        position and size ahead of its bytes): the framework's own addEvent looks for the place
        from the start each time, which makes a block of many events cost their square. Events
        taken in order from another buffer stay in order. */
    void appendInOrder (juce::MidiBuffer& buffer, const juce::MidiMessageMetadata& event) noexcept
    {
        juce::uint8 header[sizeof (juce::int32) + sizeof (juce::uint16)];
        juce::writeUnaligned<juce::int32> (header, event.samplePosition);
        juce::writeUnaligned<juce::uint16> (header + sizeof (juce::int32), (juce::uint16) event.numBytes);
        buffer.data.addArray (static_cast<const juce::uint8*> (header), (int) sizeof (header));
        buffer.data.addArray (event.data, event.numBytes);
    }

    /**
        Makes `state` restore `parameter` the way a state means it, with every value in the text
        the processor writes for it: a child that names it but has no value, or one that is not a
        finite number as the value tree reads it, gets the default; with no child naming it, one
        is appended with the parameter's current value, so that it stays where it is. Returns by
        how many bytes the text of the value the parameter keeps (the last child naming it) may
        still grow when the parameter moves.
    */
    /** Whether a value's text has an exponent of more digits than the framework's reader can
        count without overflowing (found by fuzzing): read as no number. */
    bool hasOverlongExponent (const juce::var& stored)
    {
        if (! stored.isString())
            return false;

        const auto text = stored.toString();

        for (auto i = text.indexOfAnyOf ("eE"); i >= 0; i = text.indexOfAnyOf ("eE", i + 1))
        {
            auto digits = text.substring (i + 1).trimCharactersAtStart ("+-").initialSectionContainingOnly ("0123456789");

            if (digits.trimCharactersAtStart ("0").length() > 9)
                return true;
        }

        return false;
    }

    size_t completeParameter (juce::ValueTree& state, const juce::RangedAudioParameter& parameter)
    {
        // Exactly the value the parameter takes, and so the one the tree will write back.
        const auto asTaken = [&parameter] (float value) { return parameter.convertFrom0to1 (parameter.convertTo0to1 (value)); };
        const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
        const juce::Identifier value ("value");
        juce::ValueTree kept;

        for (auto child : state)
        {
            if (child.getProperty ("id").toString() != parameter.getParameterID())
                continue;

            // The tree matches children to parameters by their "id" alone, whatever their tag,
            // and reads a value as text turned into a double, then into a float.
            const auto stored = hasOverlongExponent (child.getProperty (value)) ? std::numeric_limits<float>::quiet_NaN() : (float) (double) child.getProperty (value);
            child.setProperty (value, child.hasProperty (value) && std::isfinite (stored) ? asTaken (stored) : defaultValue, nullptr);
            kept = child;
        }

        if (! kept.isValid())
        {
            kept = juce::ValueTree ("PARAM");
            kept.setProperty ("id", parameter.getParameterID(), nullptr);
            kept.setProperty (value, asTaken (parameter.convertFrom0to1 (parameter.getValue())), nullptr);
            state.appendChild (kept, nullptr);
        }

        return longestValueText - juce::jmin (longestValueText, kept.getProperty (value).toString().getNumBytesAsUTF8());
    }
}

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      presetDirectory (PresetFolders::firstFolder()),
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

    parameterChanged (ParameterIds::gain, defaultValueOf (ParameterIds::gain));
    parameterChanged (ParameterIds::time, defaultValueOf (ParameterIds::time));
    takeNewTime();

    endingEvents.ensureSize ((size_t) endingEventsBytes);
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

    // A prepare is an audio restart (a host's activation, a new device): it starts afresh.
    endAllVoices();
}

void VelmoraAudioProcessor::releaseResources() {}

void VelmoraAudioProcessor::reset()
{
    // What a prepare would start afresh, without its allocations: the host may stop processing
    // on its audio thread.
    endAllVoices();
    spaceStage.reset();
    ageStage.reset();
}

void VelmoraAudioProcessor::endAllVoices() noexcept
{
    // Without a tail: each voice stops now, and the synthesiser lets go of the pedals.
    synth.allNotesOff (0, false);

    for (auto* voice : voices)
        voice->reset();
}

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
    // still hands its events over, so its notes start. Each stage takes a block of any length
    // (Space cuts a longer one to the buffers it sized).
    juce::AudioBuffer<float> output (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    synth.renderNextBlock (output, queuedNotes.mergeWith (midiMessages, numSamples), 0, numSamples);

    colorStage.process (output);
    spaceStage.process (output);
    ageStage.process (output);
    outputGain.process (output, numSamples);

    // The synth makes no MIDI: what came in must not go out again (the LV2 wrapper sends on
    // whatever the buffer holds).
    midiMessages.clear();
}

void VelmoraAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    endingEvents.clear();
    int bytesNeeded = 0;

    for (const auto event : midiMessages)
    {
        if (! endsNotes (event.data, event.numBytes))
            continue;

        // The framework keeps each event as its position and size ahead of its bytes.
        bytesNeeded += (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + event.numBytes;

        if (bytesNeeded > endingEventsBytes)
        {
            // More than any block holds; rather than allocate, every note ends.
            endingEvents.clear();
            synth.allNotesOff (0, true);
            break;
        }

        appendInOrder (endingEvents, event);
    }

    processBlock (buffer, endingEvents);
    buffer.clear();
    midiMessages.clear();
}

double VelmoraAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool VelmoraAudioProcessor::acceptsMidi() const
{
    return true;
}
bool VelmoraAudioProcessor::producesMidi() const
{
    return false;
}
bool VelmoraAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new VelmoraAudioProcessorEditor (*this, apvts);
}

bool VelmoraAudioProcessor::hasEditor() const
{
    return true;
}
int VelmoraAudioProcessor::getNumPrograms()
{
    return 1;
}
int VelmoraAudioProcessor::getCurrentProgram()
{
    return 0;
}
void VelmoraAudioProcessor::setCurrentProgram (int) {}
const juce::String VelmoraAudioProcessor::getProgramName (int)
{
    return {};
}
void VelmoraAudioProcessor::changeProgramName (int, const juce::String&) {}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, (size_t) juce::jmax (0, sizeInBytes));
}

juce::Result VelmoraAudioProcessor::restoreState (const void* data, size_t numBytes)
{
    juce::ValueTree state;

    if (const auto result = readState (data, numBytes, state); result.failed())
        return result;

    apvts.replaceState (state);
    spaceStage.takeReverbSettingsAtNextBlock();
    return juce::Result::ok();
}

juce::Result VelmoraAudioProcessor::checkState (const void* data, size_t numBytes)
{
    juce::ValueTree state;
    return readState (data, numBytes, state);
}

juce::Result VelmoraAudioProcessor::readState (const void* data, size_t numBytes, juce::ValueTree& state)
{
    juce::String whyNot;
    const auto xml = StateBlob::read (data, numBytes, whyNot);

    if (xml == nullptr)
        return juce::Result::fail (whyNot);

    if (! xml->hasTagName (apvts.state.getType().toString()))
        return juce::Result::fail ("it is not a state of this synthesizer");

    state = juce::ValueTree::fromXml (*xml);
    size_t growth = 0;

    for (const auto& row : parameterTable)
        growth += completeParameter (state, *apvts.getParameter (row.id));

    juce::MemoryBlock written;

    if (const auto writtenXml = state.createXml())
        copyXmlToBinary (*writtenXml, written);

    if (const auto problem = StateBlob::problemReadingBack (written, growth); problem.isNotEmpty())
        return juce::Result::fail (problem);

    return juce::Result::ok();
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
