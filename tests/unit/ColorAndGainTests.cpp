/*
 * Runs small buffers through CustomColor and OutputGain and compares the results with numbers
 * worked out beforehand. Both stages write into the buffer they are given, so a test refills or
 * replaces it before another pass. The colour tests set the drive through parameterChanged. The
 * gain tests feed ones, so that an output sample is the gain itself, and vary the order of
 * setLevelDecibels, prepare and process, because that order decides between a jump and a ramp. The
 * last test measures the same ramp through two whole processors.
 */
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "engine/CustomColor.h"
#include "engine/OutputGain.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Each call makes a new CustomColor, so no drive carries over from one row to the next.
    float colored (float drive, float sample)
    {
        CustomColor color;
        color.parameterChanged ("color", drive);
        juce::AudioBuffer<float> buffer (1, 1);
        buffer.setSample (0, 0, sample);
        color.process (buffer);
        return buffer.getSample (0, 0);
    }

    juce::AudioBuffer<float> ones (int channels, int samples)
    {
        // JUCE leaves the samples of a new buffer undefined, so each channel has to be filled
        // before use.
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, samples);

        return buffer;
    }
}

TEST (ColorStage, BendsSamplesThroughTheArctangentCurve)
{
    struct Row
    {
        float drive, input, output;
    };
    // The outputs are atan (drive * input) / drive: drive 2 with input 1 gives 1.1071487 / 2 =
    // 0.5535744. The row with -1 shows that the curve keeps the sign, and 20 with 0.01 stays close
    // to its input because atan (0.2) is about 0.1974.
    const Row rows[] = {
        { 1.01f, 1.0f, 0.7825478f },  { 1.01f, 0.1f, 0.09966204f }, { 2.0f, 1.0f, 0.5535744f },
        { 2.0f, -1.0f, -0.5535744f }, { 20.0f, 1.0f, 0.07604189f }, { 20.0f, 0.01f, 0.009869778f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.drive) + " / " + juce::String (row.input));
        // The tolerance scales with the expected value and amounts to two steps of float
        // resolution at most.
        EXPECT_NEAR (colored (row.drive, row.input), row.output, 1e-7f * std::abs (row.output) + 1e-9f);
    }
}

TEST (ColorStage, AtOneTheBlockPassesBitForBitEvenAboveFullScale)
{
    juce::AudioBuffer<float> buffer (2, 5);
    const float samples[] = { 3.5f, -7.25f, 1.0f, 0.123456789f, -0.0f };

    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, samples, 5);

    // No drive is set here: a new stage has to start out at one.
    CustomColor color;
    color.process (buffer);

    // The bytes are compared because == takes -0.0f and 0.0f as equal and would miss a lost sign.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (c) + i, samples + i, sizeof (float)), 0);
}

TEST (ColorStage, OnlyItsOwnIdAndALaterReturnToOneSwitchesItOff)
{
    CustomColor color;
    // IDs are matched with their case, so "Color" is as foreign to the stage as "gain" and the
    // ones come out unchanged.
    color.parameterChanged ("Color", 5.0f);
    color.parameterChanged ("gain", 5.0f);
    auto buffer = ones (1, 4);
    color.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);

    color.parameterChanged ("color", 5.0f);
    buffer = ones (1, 4);
    color.process (buffer);
    EXPECT_NEAR (buffer.getSample (0, 0), std::atan (5.0f) / 5.0f, 1e-7f);

    color.parameterChanged ("color", 1.0f);
    buffer = ones (1, 4);
    color.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 3), 1.0f);
}

TEST (OutputGain, LevelsInDecibelsAreLinearFactors)
{
    struct Row
    {
        float decibels, factor;
    };
    // A factor is 10 to the power of decibels / 20: -70 dB is 10^-3.5 = 0.0003162278.
    const Row rows[] = { { -70.0f, 0.0003162278f }, { 0.0f, 1.0f }, { 12.0f, 3.981072f }, { -6.0f, 0.5011872f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.decibels);
        OutputGain gain;
        // The level comes before prepare, so it holds from the first sample. Set afterwards, it
        // would still be ramping at sample 16 of 480.
        gain.setLevelDecibels (row.decibels);
        gain.prepare (48000.0);
        auto buffer = ones (2, 16);
        gain.process (buffer, 16);
        EXPECT_NEAR (buffer.getSample (1, 15), row.factor, row.factor * 1e-6f);
    }
}

TEST (OutputGain, ChangesRampLinearlyOverTenMilliseconds)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // The ramp lengths are 441, 480 and 960 samples.
        const auto length = (int) std::floor (rate * 0.01);
        OutputGain gain;
        gain.prepare (rate);
        gain.setLevelDecibels (-6.0f);

        auto buffer = ones (1, length + 10);
        gain.process (buffer, length + 10);

        const auto target = juce::Decibels::decibelsToGain (-6.0f);
        const auto step = (target - 1.0f) / (float) length;
        float expected = 1.0f;

        for (int k = 1; k < length; ++k)
        {
            // The first output already carries one step, so sample k - 1 has had k of them. At
            // 48000 Hz a step is (0.5011872 - 1) / 480, about -0.00104.
            expected += step;
            ASSERT_NEAR (buffer.getSample (0, k - 1), expected, 1e-6f) << k;
        }

        // The last ramp sample must be the target exactly, with no rounding left over from the
        // summed steps.
        EXPECT_EQ (buffer.getSample (0, length - 1), target);
        EXPECT_EQ (buffer.getSample (0, length + 9), target);
    }
}

TEST (OutputGain, RampsContinueAcrossBlocksAndAdvanceOncePerSampleInMono)
{
    OutputGain gain;
    gain.prepare (48000.0);
    gain.setLevelDecibels (-6.0f);

    auto first = ones (1, 100);
    gain.process (first, 100);
    // 100 + 380 samples make up the 480 of one ramp at 48000 Hz.
    auto second = ones (1, 380);
    gain.process (second, 380);
    EXPECT_EQ (second.getSample (0, 379), juce::Decibels::decibelsToGain (-6.0f));

    // The ramp has ended: the next block is multiplied by the target throughout.
    auto third = ones (1, 8);
    gain.process (third, 8);
    EXPECT_EQ (third.getSample (0, 0), juce::Decibels::decibelsToGain (-6.0f));

    // An empty block neither starts nor advances a ramp: the change to 0 dB then takes the
    // whole 480 samples of the next block.
    gain.setLevelDecibels (0.0f);
    juce::AudioBuffer<float> empty (1, 0);
    gain.process (empty, 0);
    auto fourth = ones (1, 480);
    gain.process (fourth, 480);
    // From 0.5011872 up to 1 a step is about 0.00104, so the first sample is about 0.5022 and the
    // last but one about 0.999.
    EXPECT_LT (fourth.getSample (0, 0), 0.51f);
    EXPECT_LT (fourth.getSample (0, 478), 1.0f);
    EXPECT_EQ (fourth.getSample (0, 479), 1.0f);
}

TEST (OutputGain, AChangeBeforeTheFirstPrepareAppliesInFull)
{
    OutputGain gain;
    gain.setLevelDecibels (-70.0f);
    gain.prepare (44100.0);
    auto buffer = ones (2, 8);
    gain.process (buffer, 8);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.0003162278f, 1e-9f);
    EXPECT_NEAR (buffer.getSample (1, 7), 0.0003162278f, 1e-9f);
}

TEST (OutputGain, PrepareEndsARampOnItsTarget)
{
    OutputGain gain;
    gain.prepare (48000.0);
    gain.setLevelDecibels (12.0f);
    auto buffer = ones (1, 10);
    gain.process (buffer, 10);
    // Ten steps of 2.981072 / 480 reach only about 1.062. The second prepare proves something only
    // if the ramp is still under way here.
    ASSERT_LT (buffer.getSample (0, 9), 3.9f);

    gain.prepare (48000.0);
    buffer = ones (1, 10);
    gain.process (buffer, 10);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 3.981072f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 9), 3.981072f);
}

TEST (OutputGain, ProcessorRampLengthFollowsThePreparedRate)
{
    // Two processors play the same note; one of them turns the gain to -6 dB. The ratio of their
    // outputs is the gain ramp, which must reach its target after exactly 10 ms of samples.
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        VelmoraAudioProcessor reference, changed;

        for (auto* p : { &reference, &changed })
        {
            setParameter (*p, "time", 0.25f);
            p->prepareToPlay (rate, 256);
            // This output is dropped; it brings both processors to the same point of the same note
            // before the gain changes.
            render (*p, 4096, 256, { noteOn (0, 69) });
        }

        setParameter (changed, "gain", -6.0f);
        const auto a = render (reference, 2048, 256);
        const auto b = render (changed, 2048, 256);
        const auto target = juce::Decibels::decibelsToGain (-6.0f);
        int reachedAt = -1;

        // The ratio is taken only where the reference is clearly away from zero, since dividing by
        // a sample near a zero crossing would magnify rounding. If the target is never met,
        // reachedAt stays -1 and the check below fails.
        for (int n = 0; n < 2048 && reachedAt < 0; ++n)
            if (std::abs (a.getSample (0, n)) > 1e-3f && std::abs (b.getSample (0, n) / a.getSample (0, n) - target) < 1e-5f)
                reachedAt = n + 1;

        // Two samples of slack allow for samples skipped near a zero crossing.
        EXPECT_NEAR (reachedAt, (int) std::floor (rate * 0.01), 2);
        EXPECT_NEAR (b.getSample (0, 2000) / a.getSample (0, 2000), target, 1e-5f);
    }
}
