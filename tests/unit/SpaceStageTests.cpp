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
    struct Row { float x, wet, feedback, delayGain, damping, wetLevel, dryLevel; };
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
    struct Row { double rate; int length; };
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

TEST (SpaceStage, FeedbackAndDelayGainApplyAtOnceWhileTheMixerRamps)
{
    CustomSpace space;
    space.parameterChanged ("space", 0.6f);
    space.prepare (44100.0, 512, 1);
    space.parameterChanged ("space", 0.8f);

    const auto s = space.getSettings();
    EXPECT_FLOAT_EQ (s.feedback, 0.4f);
    EXPECT_FLOAT_EQ (s.delayGain, (float) (0.4 + 0.3));

    // The reverb keeps the settings of the last prepare until the next one.
    EXPECT_NEAR (space.getActiveReverbParameters().dryLevel, 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ (space.getActiveReverbParameters().roomSize, 0.1f);

    juce::AudioBuffer<float> buffer (1, 16);
    buffer.clear();
    space.process (buffer);
    EXPECT_NEAR (space.getActiveReverbParameters().dryLevel, 0.7f, 1e-6f);

    space.prepare (44100.0, 512, 1);
    EXPECT_NEAR (space.getActiveReverbParameters().dryLevel, (float) (0.2f + 0.3), 1e-6f);
    EXPECT_FLOAT_EQ (space.getActiveReverbParameters().freezeMode, 0.8f);
}

TEST (SpaceStage, PositionsSurvivePrepareWithinTheNewLength)
{
    CustomSpace space;
    space.prepare (48000.0, 512, 2);
    juce::AudioBuffer<float> buffer (2, 15000);
    buffer.clear();
    space.process (buffer);
    EXPECT_EQ (space.getWritePosition(), 15000);

    space.prepare (48000.0, 512, 2);
    EXPECT_EQ (space.getWritePosition(), 15000);

    space.prepare (22050.0, 512, 2);
    EXPECT_EQ (space.getDelayLength(), 11025);
    EXPECT_EQ (space.getWritePosition(), 15000 % 11025);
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
    EXPECT_FLOAT_EQ (space.getSettings().feedback, 0.0f);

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
