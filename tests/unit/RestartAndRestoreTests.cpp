#include "tests/support/Rendering.h"
#include "tests/support/StateBlobs.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

// What a host does around the music: it stops and restarts the audio, and restores sessions
// while the synth runs. Nothing may sound afterwards that the music did not ask for, and a
// restored state sounds as it was saved.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    constexpr float silence = 1.0e-6f;   // above the Age stage's least noise

    float peakOf (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        float peak = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = juce::jmax (peak, buffer.getMagnitude (channel, start, length));

        return peak;
    }

    TimedMidi sustainPedal (int sample, int value)
    {
        return { sample, juce::MidiMessage::controllerEvent (1, 64, value) };
    }
}

TEST (AudioRestart, EndsEveryVoiceAndLetsGoOfThePedals)
{
    const struct
    {
        const char* name;
        std::vector<TimedMidi> beforeRestart;
        void (*restart) (VelmoraAudioProcessor&);
    } rows[] = {
        { "held note, prepared again (activation)", { noteOn (0, 69) }, [] (VelmoraAudioProcessor& p) { p.prepareToPlay (sampleRate, blockSize); } },
        { "held note, processing stopped", { noteOn (0, 69) }, [] (VelmoraAudioProcessor& p) { p.reset(); } },
        { "note held by the pedal, prepared again",
          { sustainPedal (0, 127), noteOn (0, 69), noteOff (2400, 69) },
          [] (VelmoraAudioProcessor& p) { p.prepareToPlay (sampleRate, blockSize); } },
        { "note held by the pedal, processing stopped",
          { sustainPedal (0, 127), noteOn (0, 69), noteOff (2400, 69) },
          [] (VelmoraAudioProcessor& p) { p.reset(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        VelmoraAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);

        const auto before = render (processor, 9600, blockSize, row.beforeRestart);
        ASSERT_GT (peakOf (before, 4800, 4800), 0.001f) << "the note was not sounding before the restart";

        row.restart (processor);

        // A second with no MIDI at all, then a note played and released: it ends with its
        // release, as the pedal is up again.
        const auto after = render (processor, 96000, blockSize, { noteOn (48000, 72), noteOff (52800, 72) });
        EXPECT_LT (peakOf (after, 0, 48000), silence) << "a voice sounds on after the restart";
        EXPECT_GT (peakOf (after, 48000, 4800), 0.001f) << "a new note does not sound";
        EXPECT_LT (peakOf (after, 62400, 96000 - 62400), silence) << "a new note sounds on after its note-off";
    }
}

TEST (AudioRestart, TheSynthLetsNoMidiThrough)
{
    // The synth makes no MIDI, so a host that forwards what a block leaves in the buffer must
    // find it empty, or it would play every note twice.
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "playing");
        VelmoraAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 10);
        midi.addEvent (juce::MidiMessage::noteOff (1, 69), 20);

        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST (StateRestore, IsHeardWholeFromTheNextBlockReverbIncluded)
{
    // A session restored while the audio runs sounds exactly like one restored before the audio
    // started: Space's reverb takes the restored setting without waiting for a restart. Both
    // run the same blocks, so that their noise is the same.
    auto parameters = StateBlobs::storedDefaults();

    for (auto& parameter : parameters)
        if (parameter.id == "space")
            parameter.value = 0.8;

    const auto blob = StateBlobs::withParameters (parameters);
    const std::vector<TimedMidi> phrase { noteOn (4800, 69), noteOff (14400, 69) };

    VelmoraAudioProcessor restoredBeforeStart;
    restoredBeforeStart.setNoiseSeed (3);
    ASSERT_TRUE (restoredBeforeStart.restoreState (blob.getData(), blob.getSize()).wasOk());
    restoredBeforeStart.prepareToPlay (sampleRate, blockSize);
    render (restoredBeforeStart, 4800, blockSize);

    VelmoraAudioProcessor restoredWhileRunning;
    restoredWhileRunning.setNoiseSeed (3);
    restoredWhileRunning.prepareToPlay (sampleRate, blockSize);
    render (restoredWhileRunning, 4800, blockSize);
    ASSERT_TRUE (restoredWhileRunning.restoreState (blob.getData(), blob.getSize()).wasOk());

    const auto expected = render (restoredBeforeStart, 96000, blockSize, phrase);
    const auto heard = render (restoredWhileRunning, 96000, blockSize, phrase);

    // The stages' own smoothing of the change is over before the note starts.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 4800; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (heard.getSample (channel, i), expected.getSample (channel, i), 1.0e-6f) << "channel " << channel << ", sample " << i;
}
