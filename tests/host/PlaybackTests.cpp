#include "tests/host/HostStates.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/StateBlobs.h"

#include <cmath>

/** The plug-in playing notes in a host, at the rates and block sizes that hosts use. */
class PlaybackTest : public HostedPluginTest
{
protected:
    // "Time" at 0.25 holds a note at half the voice's level (sustain 0.5, -12 dB voice gain),
    // loud enough to measure, after an attack of 0.125 s and a decay of 0.75 s.
    static constexpr float heldNoteTime = 0.25f;
    static constexpr float heldNotePeak = 0.5f * 0.25118864f;

    void holdNotesLoudly (juce::AudioProcessor& plugin)
    {
        auto* time = findParameter (plugin, "Time");
        ASSERT_NE (time, nullptr);
        setRealValue (*time, heldNoteTime);
    }
};

TEST_P (PlaybackTest, PlaysInTuneAtEachSampleRateAndBlockSize)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NO_FATAL_FAILURE (holdNotesLoudly (*plugin));

    const struct
    {
        double sampleRate;
        int blockSize;
        int note;
    } rows[] {
        { 44100.0, 512, 57 },
        { 48000.0, 128, 69 },
        { 96000.0, 64, 76 },
        { 22050.0, 1024, 81 },
    };

    // One instance prepared again for each row, as when a DAW changes its audio settings.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.sampleRate) + " Hz, blocks of " + juce::String (row.blockSize) + ", note " + juce::String (row.note));
        plugin->releaseResources();
        plugin->prepareToPlay (row.sampleRate, row.blockSize);

        const auto second = (int) row.sampleRate;
        const auto output = render (*plugin, second * 3 / 2, { row.blockSize },
                                    { { 0, juce::MidiMessage::noteOn (1, row.note, 0.8f) }, { second, juce::MidiMessage::noteOff (1, row.note) } });

        ASSERT_TRUE (allFinite (output));

        // Held: past the 50 ms glide, the attack and the decay, at the note's pitch and sustain level.
        const auto steadyStart = second / 2;
        EXPECT_NEAR (zeroCrossingFrequency (output.getReadPointer (0, steadyStart), second / 2, row.sampleRate), noteFrequency (row.note),
                     noteFrequency (row.note) * 0.002);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peak (output, 0, second * 9 / 10, second / 10)), juce::Decibels::gainToDecibels (heldNotePeak), 1.0);

        for (int channel = 1; channel < output.getNumChannels(); ++channel)
            EXPECT_EQ (peak (output, channel, steadyStart, second / 2), peak (output, 0, steadyStart, second / 2));

        // Released: gone 0.4 s after the note-off (the release lasts about 0.13 s).
        EXPECT_LT (peak (output, 0, second * 7 / 5, second / 10), 1.0e-3f);
    }
}

TEST_P (PlaybackTest, SoundsTheSameHoweverTheHostCutsTheBlocks)
{
    const auto sampleRate = 48000.0;
    const auto numSamples = (int) sampleRate;
    const std::vector<TimedMidi> note { { 0, juce::MidiMessage::noteOn (1, 64, 0.8f) } };

    // Hosts may send any block up to the prepared size, and a different size each time.
    const struct
    {
        const char* name;
        std::vector<int> blockSizes;
    } cuttings[] {
        { "fixed", { 512 } },
        { "varying", { 512, 1, 37, 256, 13, 500, 64, 2, 129, 511 } },
    };

    std::vector<juce::AudioBuffer<float>> outputs;

    for (const auto& cutting : cuttings)
    {
        SCOPED_TRACE (cutting.name);
        auto plugin = load (sampleRate, 512);
        ASSERT_NE (plugin, nullptr);
        ASSERT_NO_FATAL_FAILURE (holdNotesLoudly (*plugin));
        plugin->prepareToPlay (sampleRate, 512);
        outputs.push_back (render (*plugin, numSamples, cutting.blockSizes, note));
        ASSERT_TRUE (allFinite (outputs.back()));
        ASSERT_GT (peak (outputs.back(), 0, 0, numSamples), heldNotePeak / 2);
    }

    for (int channel = 0; channel < outputs[0].getNumChannels(); ++channel)
        for (int i = 0; i < numSamples; ++i)
            ASSERT_NEAR (outputs[1].getSample (channel, i), outputs[0].getSample (channel, i), 1.0e-5f) << "channel " << channel << ", sample " << i;
}

TEST_P (PlaybackTest, PlaysThroughAMonoOutput)
{
    if (! format.canUseMonoOutput)
        GTEST_SKIP() << format.name << " has a fixed stereo output";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NO_FATAL_FAILURE (holdNotesLoudly (*plugin));

    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 1);

    const auto sampleRate = 48000.0;
    plugin->prepareToPlay (sampleRate, 256);
    const auto output = render (*plugin, (int) sampleRate, { 256 }, { { 0, juce::MidiMessage::noteOn (1, 69, 0.8f) } });

    ASSERT_EQ (output.getNumChannels(), 1);
    ASSERT_TRUE (allFinite (output));
    EXPECT_NEAR (zeroCrossingFrequency (output.getReadPointer (0, 24000), 24000, sampleRate), 440.0, 0.9);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak (output, 0, 43200, 4800)), juce::Decibels::gainToDecibels (heldNotePeak), 1.0);
}

// A host's bypass button: the bypassed plug-in is silent, and a note released meanwhile does
// not come back when the bypass ends.
TEST_P (PlaybackTest, NotesReleasedWhileBypassedStaySilentAfterwards)
{
    const juce::Range<int> bypassed { 4800, 9600 };
    constexpr int releasedBy = 14400, length = 24000;

    const struct
    {
        const char* name;
        std::vector<TimedMidi> events;
        bool soundsAfterwards;
    } rows[] = {
        { "released while bypassed", { noteOn (0, 69), noteOff (6000, 69) }, false },
        { "held through the bypass", { noteOn (0, 69) }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto plugin = load (48000.0, 480);
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (plugin->getBypassParameter(), nullptr) << "the host offers no bypass for this format";
        plugin->prepareToPlay (48000.0, 480);

        const auto output = renderBypassing (*plugin, length, 480, row.events, bypassed);
        EXPECT_GT (peak (output, 0, 0, bypassed.getStart()), 0.001f);
        EXPECT_EQ (peak (output, 0, bypassed.getStart(), bypassed.getLength()), 0.0f);

        if (row.soundsAfterwards)
            EXPECT_GT (peak (output, 0, releasedBy, length - releasedBy), 0.001f);
        else
            EXPECT_LT (peak (output, 0, releasedBy, length - releasedBy), 1.0e-6f);
    }
}

// A host deactivates the plug-in (an audio restart, a track switched off) while a note is held,
// and the note-off is lost meanwhile: once active again, nothing sounds without new notes.
TEST_P (PlaybackTest, ANoteHeldAcrossADeactivationDoesNotSoundAfterIt)
{
    auto plugin = load (48000.0, 480);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NO_FATAL_FAILURE (holdNotesLoudly (*plugin));
    plugin->prepareToPlay (48000.0, 480);

    const auto before = render (*plugin, 48000, 480, { noteOn (0, 69) });
    ASSERT_GT (peak (before, 0, 43200, 4800), heldNotePeak / 2);

    plugin->releaseResources();
    plugin->prepareToPlay (48000.0, 480);

    const auto after = render (*plugin, 48000, 480);
    EXPECT_LT (peak (after, 0, 0, 48000), 1.0e-6f);
}

// A session opens while the host's audio runs: the instance is made and activated, then its
// saved state arrives. The very next audio sounds as the session was saved, Space's reverb
// included, without waiting for an audio restart.
TEST_P (PlaybackTest, ARestoredSessionSoundsAsSavedWithoutAnAudioRestart)
{
    auto parameters = StateBlobs::storedDefaults();

    for (auto& parameter : parameters)
        if (parameter.id == "space")
            parameter.value = 0.8;

    const std::vector<TimedMidi> phrase { noteOn (4800, 69), noteOff (14400, 69) };
    std::vector<juce::AudioBuffer<float>> outputs;

    for (const bool restoredBeforeActivation : { true, false })
    {
        SCOPED_TRACE (restoredBeforeActivation ? "restored, then activated" : "activated, then restored");
        auto plugin = load (48000.0, 480);
        ASSERT_NE (plugin, nullptr);

        juce::MemoryBlock fresh;
        plugin->getStateInformation (fresh);
        const auto session = format.replaceProcessorBlob (fresh, StateBlobs::withParameters (parameters));

        if (restoredBeforeActivation)
            plugin->setStateInformation (session.getData(), (int) session.getSize());

        plugin->prepareToPlay (48000.0, 480);
        render (*plugin, 4800, 480);

        if (! restoredBeforeActivation)
            plugin->setStateInformation (session.getData(), (int) session.getSize());

        outputs.push_back (render (*plugin, 96000, 480, phrase));
    }

    // The Age stage's noise is random: the two agree to well within it, and differ by far more
    // where the reverb runs with other settings.
    float largestDifference = 0.0f;

    for (int i = 4800; i < outputs[0].getNumSamples(); ++i)
        largestDifference = juce::jmax (largestDifference, std::abs (outputs[0].getSample (0, i) - outputs[1].getSample (0, i)));

    EXPECT_GT (peak (outputs[0], 0, 4800, 9600), 0.01f);
    EXPECT_LT (largestDifference, 1.0e-4f);
}

// The synth makes no MIDI: a host that forwards the plug-in's MIDI output gets nothing from it,
// or every note would play twice.
TEST_P (PlaybackTest, SendsNoMidiOut)
{
    auto plugin = load (48000.0, 480);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 480);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 69), 200);
    plugin->processBlock (buffer, midi);

    EXPECT_TRUE (midi.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Formats, PlaybackTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);
