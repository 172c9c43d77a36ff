#include "support/Rendering.h"
#include "engine/SynthVoice.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorCore, TimeMapsToTheEnvelopeInEveryVoice)
{
    struct Row { float time, attack, decay, sustain, release; };
    const Row rows[] = {
        { 0.01f, 0.005f, 0.03f, 0.02f, 0.05333333f },
        { 0.1f, 0.05f, 0.3f, 0.2f, 0.08333334f },
        { 0.25f, 0.125f, 0.75f, 0.5f, 0.1333333f },
        { 0.49f, 0.245f, 1.47f, 0.98f, 0.2133333f },
        { 0.5f, 2.5f, 1.5f, 0.5f, 0.2166667f },
        { 0.75f, 3.75f, 2.25f, 0.375f, 0.3f },
        { 1.0f, 5.0f, 3.0f, 0.0f, 0.3833334f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.time);
        VelmoraAudioProcessor processor;

        if (row.time != 0.01f)
            setParameter (processor, "time", row.time);

        const auto e = processor.getEnvelopeTimes();
        const auto tolerance = [] (float v) { return juce::jmax (1e-7f, std::abs (v) * 1e-6f); };
        EXPECT_NEAR (e.attack, row.attack, tolerance (row.attack));
        EXPECT_NEAR (e.decay, row.decay, tolerance (row.decay));
        EXPECT_NEAR (e.sustain, row.sustain, tolerance (row.sustain));
        EXPECT_NEAR (e.release, row.release, tolerance (row.release));

        auto& synth = processor.getSynth();
        ASSERT_EQ (synth.getNumVoices(), 8);

        for (int i = 0; i < synth.getNumVoices(); ++i)
        {
            const auto p = dynamic_cast<SynthVoice*> (synth.getVoice (i))->getEnvelopeParameters();
            EXPECT_EQ (p.attack, e.attack);
            EXPECT_EQ (p.decay, e.decay);
            EXPECT_EQ (p.sustain, e.sustain);
            EXPECT_EQ (p.release, e.release);
        }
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

TEST (ProcessorCore, BlocksBeforePrepareAndEmptyBlocksAreSilentAndHarmless)
{
    VelmoraAudioProcessor processor;
    juce::AudioBuffer<float> block (2, 128);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 128), 0.0f);

    processor.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.getOutputGain().getCurrentGain(), 1.0f);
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
            const auto out = render (processor, length, blockSize,
                                     { noteOn (0, 36), noteOn (1, 60), noteOn (2, 96), noteOn (3, 127), noteOff (length / 2, 60) });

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
