#include "engine/CustomSpace.h"

#include <gtest/gtest.h>

namespace
{
    juce::AudioBuffer<float> impulse (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, 0, 1.0f);

        return buffer;
    }

    juce::AudioBuffer<float> noise (int channels, int samples, int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        return buffer;
    }

    void processInBlocks (CustomSpace& space, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            juce::jmin (blockSize, buffer.getNumSamples() - start));
            space.process (piece);
        }
    }
}

TEST (SpaceStage, DerivedValuesAcrossTheRange)
{
    struct Row
    {
        float x, wet, feedback, delayGain, damping, wetLevel, dryLevel;
    };
    const Row rows[] = {
        { 0.0f, 0.0f, 0.0f, 0.3f, 1.0f, 0.5f, 1.3f },
        { 0.5f, 0.5f, 0.25f, 0.55f, 0.5f, 0.75f, 0.8f },
        { 0.999f, 0.999f, 0.4995f, 0.7995f, 0.001f, 0.9995f, 0.301f },
        { 1.0f, 1.0f, 0.5f, 0.8f, 0.0f, 1.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        const auto s = CustomSpace::Settings::forSpace (row.x);
        EXPECT_FLOAT_EQ (s.wetProportion, row.wet);
        EXPECT_FLOAT_EQ (s.feedback, row.feedback);
        EXPECT_NEAR (s.delayGain, row.delayGain, 1e-6f);
        EXPECT_NEAR (s.damping, row.damping, 1e-6f);
        EXPECT_NEAR (s.wetLevel, row.wetLevel, 1e-6f);
        EXPECT_NEAR (s.dryLevel, row.dryLevel, 1e-6f);
        EXPECT_FLOAT_EQ (s.freezeMode, row.x);
    }
}

TEST (SpaceStage, DelayLengthIsHalfASecondOfWholeSamples)
{
    struct Row
    {
        double rate;
        int length;
    };
    const Row rows[] = { { 44100.0, 22050 }, { 48000.0, 24000 }, { 96000.0, 48000 }, { 44100.9, 22050 }, { 3.0, 1 }, { 8000.0, 4000 } };

    for (const auto& row : rows)
        EXPECT_EQ (CustomSpace::delayLengthFor (row.rate), row.length) << row.rate;
}

TEST (SpaceStage, AtZeroTheOutputIsTheInput)
{
    CustomSpace space;
    space.prepare (44100.0, 512, 2);
    auto buffer = noise (2, 44100, 1);
    const auto input = buffer;
    processInBlocks (space, buffer, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 44100; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << c << " " << i;
}

TEST (SpaceStage, ImpulseReturnsAfterHalfASecondScaledByDelayGainThenDecaysByFeedback)
{
    // Prepared at a Space of 0.5 or more, the reverb is frozen and empty: it passes its dry part
    // alone (twice its dry level), so the delay line's echoes show cleanly in the output.
    for (float x : { 0.5f, 0.75f, 1.0f })
    {
        SCOPED_TRACE (x);
        CustomSpace space;
        space.parameterChanged ("space", x);
        space.prepare (44100.0, 1024, 2);

        auto buffer = impulse (2, 22050 * 3 + 10);
        processInBlocks (space, buffer, 1024);

        const auto s = CustomSpace::Settings::forSpace (x);
        const auto reverbDry = 2.0f * s.dryLevel;
        const auto wet = x * reverbDry;

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (buffer.getSample (c, 0), (1.0f - x) + wet, 1e-5f);
            EXPECT_NEAR (buffer.getSample (c, 22050), wet * s.delayGain, 1e-5f);
            EXPECT_NEAR (buffer.getSample (c, 44100), wet * s.delayGain * s.feedback, 1e-5f);
            EXPECT_NEAR (buffer.getSample (c, 66150), wet * s.delayGain * s.feedback * s.feedback, 1e-5f);
            EXPECT_NEAR (buffer.getMagnitude (c, 1, 22049), 0.0f, 1e-6f);
            EXPECT_NEAR (buffer.getMagnitude (c, 22051, 22049), 0.0f, 1e-6f);
        }
    }
}

TEST (SpaceStage, FeedbackAndDelayGainApplyAtOnceTheReverbAtTheNextPrepare)
{
    // Prepared at 0.6, then moved to 0.8. Both values are 0.5 or more, so the reverb is frozen
    // and empty and passes its dry part alone: twice the dry level of its settings. An impulse
    // after the mixer's ramp shows the delay gain and feedback of 0.8 at once, and the reverb's
    // dry level of 0.6 until the stage is prepared again.
    const auto impulseResponse = [] (CustomSpace& space)
    {
        auto buffer = impulse (1, 22050 * 2 + 10);
        juce::AudioBuffer<float> settle (1, 4410);
        settle.clear();
        processInBlocks (space, settle, 512);   // past the mixer's 2205-sample ramp
        processInBlocks (space, buffer, 512);
        return buffer;
    };

    const auto at6 = CustomSpace::Settings::forSpace (0.6f);
    const auto at8 = CustomSpace::Settings::forSpace (0.8f);

    CustomSpace space;
    space.parameterChanged ("space", 0.6f);
    space.prepare (44100.0, 512, 1);
    space.parameterChanged ("space", 0.8f);

    for (const auto reverbDryLevel : { at6.dryLevel, at8.dryLevel })
    {
        SCOPED_TRACE (reverbDryLevel);
        const auto out = impulseResponse (space);
        const auto wet = 0.8f * 2.0f * reverbDryLevel;
        EXPECT_NEAR (out.getSample (0, 0), 0.2f + wet, 1e-5f);
        EXPECT_NEAR (out.getSample (0, 22050), wet * at8.delayGain, 1e-5f);
        EXPECT_NEAR (out.getSample (0, 44100), wet * at8.delayGain * at8.feedback, 1e-5f);

        space.prepare (44100.0, 512, 1);   // the second round runs with the reverb at 0.8
    }
}

TEST (SpaceStage, RaisedAfterTheFirstPrepareTheReverbHasTheSettingsOfTheStart)
{
    // A fresh stage is prepared at its default, then Space goes up: the reverb works with the
    // settings of the default until the next prepare, exactly as in a stage whose reverb was
    // given the default's settings after another value.
    CustomSpace fresh;
    fresh.prepare (48000.0, 512, 2);
    fresh.parameterChanged ("space", 0.4f);

    CustomSpace movedBack;
    movedBack.parameterChanged ("space", 0.3f);
    movedBack.prepare (48000.0, 512, 2);
    movedBack.parameterChanged ("space", 0.0f);
    movedBack.prepare (48000.0, 512, 2);
    movedBack.parameterChanged ("space", 0.4f);

    auto fromFresh = noise (2, 48000, 7);
    auto fromMovedBack = noise (2, 48000, 7);
    processInBlocks (fresh, fromFresh, 512);
    processInBlocks (movedBack, fromMovedBack, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < fromFresh.getNumSamples(); ++i)
            ASSERT_EQ (fromFresh.getSample (c, i), fromMovedBack.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST (SpaceStage, APrepareEmptiesTheLineAndKeepsEchoesWithinTheNewLength)
{
    // 15000 samples into a 24000-sample line, then prepared again at the same rate and at half
    // the rate: an impulse before the prepare does not come back, one after it comes back after
    // exactly the new line's length, and nothing is read or written outside the line.
    for (const double newRate : { 48000.0, 22050.0 })
    {
        SCOPED_TRACE (newRate);
        CustomSpace space;
        space.parameterChanged ("space", 1.0f);
        space.prepare (48000.0, 512, 2);

        auto before = impulse (2, 15000);
        processInBlocks (space, before, 512);
        space.prepare (newRate, 512, 2);

        const auto length = CustomSpace::delayLengthFor (newRate);
        juce::AudioBuffer<float> quiet (2, 30000);
        quiet.clear();
        processInBlocks (space, quiet, 512);
        EXPECT_EQ (quiet.getMagnitude (0, 0, 30000), 0.0f);

        auto after = impulse (2, length + 10);
        processInBlocks (space, after, 512);
        const auto s = CustomSpace::Settings::forSpace (1.0f);
        EXPECT_NEAR (after.getSample (0, length), 2.0f * s.dryLevel * s.delayGain, 1e-5f);
        EXPECT_NEAR (after.getMagnitude (0, 1, length - 1), 0.0f, 1e-6f);
    }
}

TEST (SpaceStage, MonoGetsAReverbAndExtraChannelsAreLeftAlone)
{
    CustomSpace space;
    space.parameterChanged ("space", 0.3f);
    space.prepare (48000.0, 256, 1);

    auto mono = impulse (1, 4800);
    processInBlocks (space, mono, 256);
    EXPECT_GT (mono.getMagnitude (0, 100, 4000), 1e-3f);   // a reverb tail long before the first echo

    // Prepared for stereo, a block with four channels is processed in its first two only.
    CustomSpace stereo;
    stereo.parameterChanged ("space", 0.3f);
    stereo.prepare (48000.0, 256, 2);
    auto wide = noise (4, 2048, 3);
    const auto input = wide;
    stereo.process (wide);

    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (wide.getSample (c, i), input.getSample (c, i));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_TRUE (std::isfinite (wide.getSample (c, i)));
}

TEST (SpaceStage, OtherIdsOnlyMoveTheReverbSwitch)
{
    CustomSpace space;
    space.prepare (48000.0, 512, 2);
    space.parameterChanged ("age", 0.7f);

    // The delay gains and the mix stay those of a Space of 0: the dry signal passes alone.
    auto buffer = impulse (2, 4800);
    space.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getMagnitude (0, 1, 4799), 0.0f);
}

TEST (SpaceStage, BlocksLongerThanPreparedAreProcessedWhole)
{
    CustomSpace a, b;

    for (auto* s : { &a, &b })
    {
        s->parameterChanged ("space", 0.4f);
        s->prepare (48000.0, 64, 2);
    }

    auto whole = noise (2, 5000, 9);
    auto pieces = whole;
    a.process (whole);
    processInBlocks (b, pieces, 64);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (whole.getSample (c, i), pieces.getSample (c, i)) << c << " " << i;
}
