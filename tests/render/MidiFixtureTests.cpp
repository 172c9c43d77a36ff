/*
 * Puts the MIDI fixtures through the reader and the synth and holds the outcome against what each
 * one states. One test reads the bytes alone and counts the warnings. The others go through
 * render, which reads the file, drives a fresh processor block by block into one buffer, and then
 * judge that audio by its level over time. The rate and timeKnob serve both the rendering and the
 * limits, so the two stay in step.
 */
#include "tests/render/MidiFixtures.h"
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "engine/EnvelopeTimes.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/Renderer.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr float timeKnob = 0.1f;   // a 50 ms attack, a sustain at a fifth of the peak, an 83 ms release

    Expected<MidiSchedule> read (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream stream (bytes, false);
        return MidiSchedule::read (stream, rate);
    }

    /** The file rendered as velmora-render renders it, mono, with half a second of tail. */
    juce::AudioBuffer<float> render (const juce::MemoryBlock& bytes)
    {
        const auto schedule = read (bytes);

        // A failed read becomes an empty buffer, which the callers catch by asserting on the
        // length before they touch a sample.
        if (! schedule)
            return {};

        VelmoraAudioProcessor processor;
        // No value means that the settings were accepted. EXPECT is used because a failing ASSERT
        // returns without a value, which does not compile in a function that returns a buffer.
        EXPECT_FALSE (ProcessorSetup::apply (processor, {}, { { "time", timeKnob } }, 1).has_value());
        const Renderer::Settings settings { rate, blockSize, 1 };
        EXPECT_TRUE (Renderer::prepare (processor, settings));

        // The tail must outlast the 83 ms release, so that silence after the last note can be
        // measured. The plain file's last note-off is at 2 s, sample 96000, which makes 120000
        // samples in all.
        const auto total = schedule.value().getLastEventSample() + (juce::int64) rate / 2;
        juce::AudioBuffer<float> audio (1, (int) total);
        int position = 0;
        Renderer::run (processor, settings, schedule.value(), total,
                       [&] (const juce::AudioBuffer<float>& block, int numSamples)
                       {
                           audio.copyFrom (0, position, block, 0, 0, numSamples);
                           position += numSamples;
                           return true;
                       });

        return audio;
    }
}

TEST (MidiFixtures, EveryFixtureIsReadWithItsWarnings)
{
    for (const auto& fixture : midiFixtures())
    {
        SCOPED_TRACE (fixture.name);
        const auto schedule = read (fixture.bytes);
        ASSERT_TRUE (schedule.hasValue()) << schedule.error().message;
        const auto& warnings = schedule.value().getWarnings();
        EXPECT_EQ (warnings.size(), fixture.warnings) << warnings.joinIntoString ("\n");

        for (const auto& warning : warnings)
            EXPECT_TRUE (warning.startsWith ("track ") && warning.contains (", byte ")) << warning;
    }
}

TEST (MidiFixtures, TheNotesSoundWhenTheFileSaysAndNoLonger)
{
    // Block by block: sounding inside every note, silent before the first note and after every
    // note's release; the blocks where a note starts or its release ends may go either way.
    const auto blockSeconds = blockSize / rate;
    const auto release = (double) EnvelopeTimes::fromTime (timeKnob).release;

    for (const auto& fixture : midiFixtures())
    {
        SCOPED_TRACE (fixture.name);
        const auto audio = render (fixture.bytes);
        ASSERT_GT (audio.getNumSamples(), 0);

        for (int b = 0; (b + 1) * blockSize <= audio.getNumSamples(); ++b)
        {
            const auto start = b * blockSeconds, end = start + blockSeconds;
            bool mustSound = false, maySound = false;

            for (const auto& [on, off] : fixture.notes)
            {
                // The whole block must lie within the note. For a note from 0.5 to 1 s these are
                // blocks 47 to 92. A note of no length can never demand sound here.
                mustSound = mustSound || (on <= start && end <= off);
                // One block of slack on either side. The note from 0.5 to 1 s may sound in blocks
                // 45 to 102, and one starting at 1.5 s from block 139, so blocks 103 to 138 must
                // be silent.
                maySound = maySound || (on < end + blockSeconds && start < off + release + blockSeconds);
            }

            const auto level = rms (audio, 0, b * blockSize, blockSize);

            if (mustSound)
            {
                EXPECT_GT (level, 0.005) << "silent at " << start << " s";
            }
            else if (! maySound)
            {
                EXPECT_LT (level, 0.005) << "sounding at " << start << " s";
            }
        }

        if (! fixture.plain.isEmpty())
        {
            const auto plain = render (fixture.plain);
            ASSERT_EQ (audio.getNumSamples(), plain.getNumSamples());

            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (0, i), plain.getSample (0, i)) << "differs from the plain file at sample " << i;
        }
    }
}

TEST (MidiFixtures, ANoteOfNoLengthIsHeardAsAShortNote)
{
    // A drum part's hit: note-on and note-off on one tick. It sounds, briefly, and then stops.
    const auto audio = render (midiFileBytes (0, 480, { { noteOnAt (480, 38), noteOffAt (480, 38) } }));
    ASSERT_GT (audio.getNumSamples(), 0);
    // Tick 480 at 480 ticks a quarter and the default 120 bpm, as the file sets no tempo: sample
    // 24000.
    const auto hit = (int) (0.5 * rate);
    const auto release = (double) EnvelopeTimes::fromTime (timeKnob).release;

    EXPECT_EQ (audio.getMagnitude (0, 0, hit), 0.0f);
    EXPECT_GT (audio.getMagnitude (0, hit, (int) (0.05 * rate)), 0.001f);
    // Past the short note, its release and 50 ms of margin. The render's half-second tail has to
    // reach beyond this point, or the sample count below would turn negative.
    const auto after = hit + (int) ((MidiSchedule::shortNoteSeconds + release + 0.05) * rate);
    EXPECT_LT (audio.getMagnitude (0, after, audio.getNumSamples() - after), 0.0001f);
}
