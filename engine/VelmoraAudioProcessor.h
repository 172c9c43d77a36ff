#pragma once

#include "engine/CustomAge.h"
#include "engine/CustomColor.h"
#include "engine/CustomSpace.h"
#include "engine/LatestValue.h"
#include "engine/OutputGain.h"
#include "engine/Parameters.h"
#include "engine/QueuedNoteInput.h"
#include "engine/RealtimeSynthesiser.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

class SynthVoice;

/**
    The sound engine: five parameters, eight sine voices, the Color, Space and Age stages and the
    output gain, and the state that the host, the settings file and the preset files store.

    processBlock allocates nothing, takes no lock of its own and never waits. Parameter listeners
    may run on any thread, the audio thread included; each only stores its parameter's newest
    value, and the audio thread derives what it needs from it at the start of its next block.
*/
class VelmoraAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numVoices = 8;

    VelmoraAudioProcessor();
    ~VelmoraAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    /** A host stops processing: every voice ends at once, held and sustained ones too, and the
        echo, the reverb and the filters forget what they held, so that nothing sounds afterwards
        without new notes (a prepare does the same). The parameters and the state stay.
        Allocates nothing; not concurrently with processBlock. */
    void reset() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    /** A host's bypass: the block is processed with only the events that end notes, and its
        output is silence, so that nothing released meanwhile sounds once the bypass is over.
        Linear in the number of events. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /**
        The one way in for a saved state, whoever hands it over (a host, a preset or state file,
        the settings, the renderer). Reads the blob with the checks of StateBlob::read, gives every
        parameter a usable value (one whose value is missing or not a finite number goes to its
        default, one the state does not mention keeps its value), and applies it, moving every
        parameter, listener and knob.

        A state is applied only if what getStateInformation will then write is accepted here
        again, however the knobs move afterwards, so that nothing accepted is ever stored in a
        form that is refused at the next start. Otherwise, and for a blob that is not a state,
        nothing changes and the result says why. The whole restored sound, Space's reverb
        included, is heard from the next block on. Message thread.
    */
    juce::Result restoreState (const void* data, size_t numBytes);

    /** What restoreState would answer for this blob, without applying it. Message thread. */
    juce::Result checkState (const void* data, size_t numBytes);

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Makes the Age stage's noise repeatable (offline rendering). Not while processing. */
    void setNoiseSeed (juce::int64 seed) noexcept { ageStage.setNoiseSeed (seed); }

    /** The synthesiser, to see which voices sound. Not while processing. */
    const juce::Synthesiser& getSynth() const noexcept { return synth; }

    /** Notes from the computer keyboard (the standalone only): pushed on the message thread,
        merged into the MIDI of the next block. */
    QueuedNoteInput& getQueuedNotes() noexcept { return queuedNotes; }

    // Members are built in the order declared: the preset folder, the synthesiser, the parameter
    // tree, the output gain, then the stages (Space, Color, Age) before any listener is added.

    /** The folder where the preset dialogs start; message thread only. */
    juce::File presetDirectory;

    /** Whether the user has chosen a preset file in a dialog yet: until then the load dialog
        starts among the factory sounds. Message thread only. */
    bool presetFileChosen = false;

private:
    RealtimeSynthesiser synth;

public:
    juce::AudioProcessorValueTreeState apvts;

private:
    void takeNewTime() noexcept;
    void endAllVoices() noexcept;
    juce::Result readState (const void* data, size_t numBytes, juce::ValueTree& state);

    OutputGain outputGain;
    CustomSpace spaceStage;
    CustomColor colorStage;
    CustomAge ageStage;

    // The newest "time"; the voices get the envelope it stands for at the start of a block.
    LatestValue time { defaultValueOf (ParameterIds::time) };

    // The voices, owned by the synthesiser; kept here so that the audio thread can reach them
    // without taking the synthesiser's lock.
    std::array<SynthVoice*, numVoices> voices {};

    int preparedBlockSize = 0;
    int preparedChannels = 0;

    QueuedNoteInput queuedNotes;

    // The events of a bypassed block that end notes; its storage is reserved at construction.
    juce::MidiBuffer endingEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessor)
};
