#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double envelopeRate = 48000.0;
    constexpr float voiceLevel = 0.25118864f;   // -12 dB

    int samplesFor (double seconds)
    {
        return (int) std::lround (seconds * envelopeRate);
    }

    /** A note's envelope as the output shows it: the largest magnitude of channel 0 in the 2.5 ms
        (more than a period of the tones used) from each millisecond on, over the voice's level. */
    std::vector<float> envelopeOf (const juce::AudioBuffer<float>& output)
    {
        std::vector<float> envelope;
        const auto window = samplesFor (0.0025), step = samplesFor (0.001);

        for (int start = 0; start + window <= output.getNumSamples(); start += step)
            envelope.push_back (output.getMagnitude (0, start, window) / voiceLevel);

        return envelope;
    }

    /** Notes held from 0 to `release` s, through the processor at its defaults apart from "time". */
    juce::AudioBuffer<float> heldNotes (float time, const std::vector<int>& notes, double release, double length)
    {
        VelmoraAudioProcessor processor;
        setParameter (processor, "time", time);
        processor.prepareToPlay (envelopeRate, 512);

        std::vector<TimedMidi> events;

        for (const auto note : notes)
        {
            events.push_back (noteOn (0, note));
            events.push_back (noteOff (samplesFor (release), note));
        }

        return render (processor, samplesFor (length), 512, events);
    }
}

TEST (ProcessorCore, TimeMapsToTheEnvelopeInEveryVoice)
{
    // The envelope that each value of "time" stands for, in seconds and as a level.
    struct Row
    {
        float time, attack, decay, sustain, release;
    };
    const Row rows[] = {
        { 0.01f, 0.005f, 0.03f, 0.02f, 0.05333333f }, { 0.1f, 0.05f, 0.3f, 0.2f, 0.08333334f }, { 0.25f, 0.125f, 0.75f, 0.5f, 0.1333333f },
        { 0.49f, 0.245f, 1.47f, 0.98f, 0.2133333f },  { 0.5f, 2.5f, 1.5f, 0.5f, 0.2166667f },   { 0.75f, 3.75f, 2.25f, 0.375f, 0.3f },
        { 1.0f, 5.0f, 3.0f, 0.0f, 0.3833334f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.time);
        const auto release = row.attack + row.decay + 0.3;
        const auto envelope = envelopeOf (heldNotes (row.time, { 69 }, release, release + row.release + 0.1));
        const auto atMs = [&] (double seconds) { return envelope[(size_t) std::lround (seconds * 1000.0)]; };

        // The envelope by its definition: linear from 0 to 1 over the attack, down to the
        // sustain level over the decay, held until the note ends, linear to 0 over the release.
        const auto defined = [&] (double t) -> float
        {
            if (t < row.attack)
                return (float) (t / row.attack);
            if (t < row.attack + row.decay)
                return 1.0f - (1.0f - row.sustain) * (float) ((t - row.attack) / row.decay);
            if (t < release)
                return row.sustain;
            if (t < release + row.release)
                return row.sustain * (1.0f - (float) ((t - release) / row.release));
            return 0.0f;
        };

        // The output's 2.5 ms window at t reads a level between the definition's at its two ends.
        const double moments[] = { row.attack / 2.0,
                                   row.attack,
                                   row.attack + row.decay / 2.0,
                                   release - 0.1,
                                   release + row.release / 4.0,
                                   release + row.release / 2.0,
                                   release + row.release + 0.01 };

        for (const auto t : moments)
        {
            SCOPED_TRACE ("at " + juce::String (t, 4) + " s");
            const auto low = juce::jmin (defined (t), defined (t + 0.0025));
            const auto high = juce::jmax (defined (t), defined (t + 0.0025));
            EXPECT_GE (atMs (t), low - 0.005f);
            EXPECT_LE (atMs (t), high + 0.005f);
        }

        // The loudest moment is the end of the attack (where a long decay is nearly flat, to
        // within a few milliseconds).
        const auto peak = std::max_element (envelope.begin(), envelope.end());
        EXPECT_NEAR (*peak, 1.0f, 0.01f);
        EXPECT_NEAR ((double) (peak - envelope.begin()) / 1000.0, row.attack, 0.003 + 0.002 * row.attack);

        // Eight notes take all eight voices: each holds the same sustain level. Sines of different
        // pitches add up in power: the chord's level is the voice's times the square root of 8 / 2.
        const auto chord = heldNotes (row.time, { 60, 62, 64, 65, 67, 69, 71, 72 }, release + 2.0, release + 2.0);
        const auto held = chord.getRMSLevel (0, samplesFor (release), samplesFor (2.0));
        EXPECT_NEAR (held, voiceLevel * row.sustain * 2.0f, 0.03f * voiceLevel * row.sustain + 1.0e-5f);
    }
}

TEST (ProcessorCore, DefaultNoteAt44100HasTheDefaultEnvelope)
{
    // Attack 5 ms, decay 30 ms to a sustain of 0.02: the peak comes after about 220 samples and
    // the held level is 0.02 of the voice level.
    VelmoraAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto out = render (processor, 44100, 512, { noteOn (0, 69), noteOff (22050, 69) });

    int peakAt = 0;

    for (int n = 0; n < 4410; ++n)
        if (std::abs (out.getSample (0, n)) > std::abs (out.getSample (0, peakAt)))
            peakAt = n;

    EXPECT_NEAR (peakAt, 220, 60);
    EXPECT_NEAR (out.getMagnitude (0, 10000, 4410), 0.25118864f * 0.02f, 0.0003f);

    // The release of 0.0533 s ends the note: silence a little later.
    EXPECT_LT (out.getMagnitude (0, 22050 + 2352 + 200, 4410), 1e-4f);
}

TEST (ProcessorCore, ABlockWithContentComesOutAsIfSilent)
{
    VelmoraAudioProcessor a, b;
    a.prepareToPlay (48000.0, 256);
    b.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> clean (2, 256), dirty (2, 256);
    clean.clear();
    juce::FloatVectorOperations::fill (dirty.getWritePointer (0), 0.9f, 256);
    juce::FloatVectorOperations::fill (dirty.getWritePointer (1), -0.4f, 256);

    juce::MidiBuffer m1, m2;
    m1.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    m2.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    a.processBlock (clean, m1);
    b.processBlock (dirty, m2);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ (clean.getSample (c, n), dirty.getSample (c, n));
}

TEST (ProcessorCore, MonoOutputRendersOneChannel)
{
    VelmoraAudioProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    setParameter (processor, "time", 0.25f);
    processor.prepareToPlay (48000.0, 512);

    const auto out = render (processor, 9600, 512, { noteOn (0, 69) });
    EXPECT_GT (out.getMagnitude (0, 4800, 4800), 0.1f);
}

TEST (ProcessorCore, BlocksBeforePrepareAreSilent)
{
    VelmoraAudioProcessor processor;
    juce::AudioBuffer<float> block (2, 128);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 128), 0.0f);
}

TEST (ProcessorCore, ABlockOfNoSamplesHandsOnItsEventsAndChangesNothingElse)
{
    // A block of no samples with a note-on, then an ordinary block, sounds exactly like the
    // ordinary block with the note-on at its first sample. A gain ramp is not advanced by it.
    const auto make = []
    {
        auto p = std::make_unique<VelmoraAudioProcessor>();
        setParameter (*p, "time", 0.25f);
        p->prepareToPlay (48000.0, 256);
        setParameter (*p, "gain", -6.0f);
        return p;
    };

    auto withEmptyBlock = make();
    auto reference = make();

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    withEmptyBlock->processBlock (empty, midi);

    const auto actual = render (*withEmptyBlock, 1024, 256);
    const auto expected = render (*reference, 1024, 256, { noteOn (0, 69, 1.0f) });
    ASSERT_GT (expected.getMagnitude (0, 0, 1024), 0.01f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}

TEST (ProcessorRobustness, EventsInABlockLongerThanPreparedSoundAtTheirOwnSample)
{
    // Prepared for 64 samples, then one block of 1000 with a note in it: the note starts at its
    // own sample, once, as when the same audio is rendered in blocks of 64. (The filters clear
    // states below 1e-8 at the end of each piece; where the pieces end differently, the 24.8 Hz
    // high-pass turns such a difference into one of up to about 1e-4 of the note.)
    for (const int onset : { 10, 64, 700, 999 })
    {
        SCOPED_TRACE (onset);
        VelmoraAudioProcessor oneBlock, reference;
        oneBlock.prepareToPlay (48000.0, 64);
        reference.prepareToPlay (48000.0, 64);

        juce::AudioBuffer<float> block (2, 1000);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), onset);
        oneBlock.processBlock (block, midi);

        const auto expected = render (reference, 2000, 64, { noteOn (onset, 69, 1.0f) });
        const auto after = render (oneBlock, 1000, 64);

        ASSERT_GT (expected.getMagnitude (0, 0, 2000), 0.001f);

        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR (i < 1000 ? block.getSample (0, i) : after.getSample (0, i - 1000), expected.getSample (0, i), 1e-4f) << i;
    }
}

TEST (ProcessorRobustness, RatesAndBlockSizesKeepTheOutputFiniteAndBounded)
{
    const double rates[] = { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    const int blockSizes[] = { 1, 7, 64, 512, 8192 };

    for (auto rate : rates)
    {
        for (auto blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (blockSize));
            VelmoraAudioProcessor processor;
            setParameter (processor, "gain", 12.0f);
            setParameter (processor, "time", 0.2f);
            setParameter (processor, "color", 3.0f);
            setParameter (processor, "space", 0.8f);
            setParameter (processor, "age", 0.9f);
            processor.prepareToPlay (rate, blockSize);

            const auto length = juce::jmax (blockSize * 4, (int) (rate * 0.25));
            const auto out =
                render (processor, length, blockSize, { noteOn (0, 36), noteOn (1, 60), noteOn (2, 96), noteOn (3, 127), noteOff (length / 2, 60) });

            float peak = 0.0f;

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < length; ++n)
                {
                    ASSERT_TRUE (std::isfinite (out.getSample (c, n))) << c << " " << n;
                    peak = juce::jmax (peak, std::abs (out.getSample (c, n)));
                }

            EXPECT_LT (peak, 16.0f);
            EXPECT_GT (peak, 0.0f);
        }
    }
}

TEST (ProcessorRobustness, VaryingAndOversizedBlocksMatchTheSameRenderInPreparedBlocks)
{
    // Prepared for 64 samples, then fed blocks of up to 1000: the output must equal a render in
    // blocks of 64 (no stage works past its buffers; the pieces join seamlessly).
    auto make = []
    {
        auto p = std::make_unique<VelmoraAudioProcessor>();
        setParameter (*p, "time", 0.2f);
        setParameter (*p, "color", 2.0f);
        setParameter (*p, "space", 0.4f);
        p->setNoiseSeed (3);
        p->prepareToPlay (48000.0, 64);
        return p;
    };

    auto reference = make();
    auto varied = make();
    const auto expected = render (*reference, 9600, 64, { noteOn (0, 60), noteOn (0, 67) });

    juce::AudioBuffer<float> actual (2, 9600);
    const int sizes[] = { 1, 1000, 63, 64, 65, 777, 3, 2048 };
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), 0);

    for (int start = 0, i = 0; start < 9600; ++i)
    {
        const auto length = juce::jmin (sizes[i % 8], 9600 - start);
        juce::AudioBuffer<float> block (2, length);
        varied->processBlock (block, midi);
        midi.clear();

        for (int c = 0; c < 2; ++c)
            actual.copyFrom (c, start, block, c, 0, length);

        start += length;
    }

    // Voices start on sub-block boundaries of the synthesiser, so compare levels, not samples.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (rms (actual, c, 4800, 4800), rms (expected, c, 4800, 4800), 0.02 * rms (expected, c, 4800, 4800));

        for (int n = 0; n < 9600; ++n)
            ASSERT_TRUE (std::isfinite (actual.getSample (c, n)));
    }
}

TEST (ProcessorRobustness, BuffersWiderThanPreparedLeaveTheExtraChannelsSilent)
{
    VelmoraAudioProcessor processor;
    setParameter (processor, "space", 0.5f);
    setParameter (processor, "age", 0.5f);
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> wide (6, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

    for (int i = 0; i < 20; ++i)
    {
        wide.clear();
        processor.processBlock (wide, midi);
        midi.clear();
    }

    EXPECT_GT (wide.getMagnitude (0, 0, 256), 0.0f);

    for (int c = 2; c < 6; ++c)
        EXPECT_EQ (wide.getMagnitude (c, 0, 256), 0.0f);
}
