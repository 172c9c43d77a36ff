/*
 * Checks the age stage against independent references: a table of cutoffs and noise amounts, the
 * framework's own filter design, and Butterworth formulas set against the gain measured on sines.
 * Further tests cover low sample rates, noise and its seed, foreign parameter IDs, and filter
 * state across a repeated age. They drive the stage directly, sending an age or a seed before
 * prepare where they need one, and process works in place on the buffers they compare.
 */
#include "engine/CustomAge.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
    /** The gain in decibels of the stage for a sine, measured on the last half of a long render. */
    double sineGainDecibels (CustomAge& age, double rate, double frequency, int channels = 1)
    {
        // Two seconds: the first lets the filters settle and only the second is measured.
        const auto length = (int) (rate * 2);
        juce::AudioBuffer<float> buffer (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));

        // The pieces refer to the memory of `buffer`, so the result lands there. At 48000 Hz the
        // 96000 samples make 187 blocks of 512 and a last one of 256.
        for (int start = 0; start < length; start += 512)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, start, juce::jmin (512, length - start));
            age.process (piece);
        }

        double sum = 0.0;

        for (int i = length / 2; i < length; ++i)
            sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);

        // A sine of amplitude 1 has a mean square of 0.5, so an unchanged signal gives 0 dB, and
        // one with half its power left gives -3.01 dB.
        return 10.0 * std::log10 (sum / (length / 2) / 0.5);
    }

    /** Second-order Butterworth magnitudes after the bilinear transform with prewarping:
        |H|^2 = 1 / (1 + (w / wc)^4) with w = tan (pi f / fs), so the cutoff itself is at -3 dB. */
    double warped (double f, double rate)
    {
        // The tangent stretches frequencies near half the rate: at 44100 Hz, 1000 Hz gives about
        // 0.07 but 19820 Hz about 6.2. `f` must stay below half the rate.
        return std::tan (juce::MathConstants<double>::pi * f / rate);
    }

    double lowPassDecibels (double f, double fc, double rate)
    {
        // A warped ratio of 2 gives 1 + 16 = 17, a loss of 12.3 dB.
        return -10.0 * std::log10 (1.0 + std::pow (warped (f, rate) / warped (fc, rate), 4.0));
    }

    double highPassDecibels (double f, double fc, double rate)
    {
        // The ratio is turned over compared with the low-pass, so the loss grows below the cutoff.
        return -10.0 * std::log10 (1.0 + std::pow (warped (fc, rate) / warped (f, rate), 4.0));
    }
}

TEST (AgeStage, CutoffsAndNoiseAcrossTheRange)
{
    struct Row
    {
        float age, lowPass, highPass, noise;
    };
    // The cutoffs follow 20000 - 18000 x age and 20 + 480 x age: 0.25 gives 15500 and 140. The
    // noise is a tenth of the age except at 0.01, where it is exactly zero; the row at 0.0101 pins
    // down that step.
    const Row rows[] = {
        { 0.01f, 19820.0f, 24.8f, 0.0f },  { 0.0101f, 19818.2f, 24.848f, 0.00101f }, { 0.25f, 15500.0f, 140.0f, 0.025f },
        { 0.5f, 11000.0f, 260.0f, 0.05f }, { 1.0f, 2000.0f, 500.0f, 0.1f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.age);
        const auto s = CustomAge::Settings::forAge (row.age, 48000.0);
        EXPECT_NEAR (s.lowPassCutoff, row.lowPass, 0.01f);
        EXPECT_NEAR (s.highPassCutoff, row.highPass, 0.001f);
        EXPECT_FLOAT_EQ (s.noiseAmount, row.noise);
    }
}

TEST (AgeStage, CoefficientsMatchTheFrameworkDesignForEachRate)
{
    struct Row
    {
        double rate;
        float age;
    };
    const Row rows[] = { { 48000.0, 0.01f }, { 44100.0, 0.01f }, { 96000.0, 0.5f }, { 48000.0, 1.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " " + juce::String (row.age));
        const auto s = CustomAge::Settings::forAge (row.age, row.rate);
        const auto lp = juce::dsp::IIR::Coefficients<float>::makeLowPass (row.rate, s.lowPassCutoff);
        const auto hp = juce::dsp::IIR::Coefficients<float>::makeHighPass (row.rate, s.highPassCutoff);

        // The framework divides a second-order filter by its a0 and does not store it, which
        // leaves five coefficients. The comparison is exact, so even a different rounding order in
        // the stage's design would fail.
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (s.lowPass[(size_t) i], lp->coefficients[i]) << i;
            EXPECT_EQ (s.highPass[(size_t) i], hp->coefficients[i]) << i;
        }
    }
}

TEST (AgeStage, FilterResponsesMeasuredOnSines)
{
    // At the default age there is no noise: the stage is the two filters alone.
    struct Row
    {
        double rate;
        double frequency;
    };
    // 19820 and 24.8 Hz are the default cutoffs, where one filter takes 3.01 dB; at 1000 Hz both
    // take almost nothing.
    const Row rows[] = { { 48000.0, 1000.0 }, { 48000.0, 19820.0 }, { 48000.0, 24.8 }, { 44100.0, 19820.0 }, { 44100.0, 100.0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, " + juce::String (row.frequency) + " Hz");
        CustomAge age;
        age.prepare (row.rate, 512, 1);

        // The filters run in series, so their gains in decibels add up.
        const auto expected = lowPassDecibels (row.frequency, 19820.0, row.rate) + highPassDecibels (row.frequency, 24.8, row.rate);
        EXPECT_NEAR (sineGainDecibels (age, row.rate, row.frequency), expected, 0.05);
    }
}

TEST (AgeStage, AtFullAgeTheBandNarrowsToFiveHundredToTwoThousandHertz)
{
    CustomAge age;
    // Noise is on at this age, and a fixed seed makes the measured levels repeatable.
    age.setNoiseSeed (7);
    age.parameterChanged ("age", 1.0f);
    age.prepare (48000.0, 512, 1);
    // -3.0103 is 10 log10 (1/2), the loss of a filter at its own cutoff; the other filter adds its
    // small share. The three measurements share one stage, and the unmeasured first second of each
    // lets the state left by the previous sine die away.
    EXPECT_NEAR (sineGainDecibels (age, 48000.0, 2000.0), -3.0103 + highPassDecibels (2000.0, 500.0, 48000.0), 0.1);
    EXPECT_NEAR (sineGainDecibels (age, 48000.0, 500.0), -3.0103 + lowPassDecibels (500.0, 2000.0, 48000.0), 0.1);
    // The low-pass formula gives about -25.7 dB here, which leaves some room for the noise.
    EXPECT_LT (sineGainDecibels (age, 48000.0, 8000.0), -20.0);
}

TEST (AgeStage, LowRatesKeepTheCutoffsBelowHalfTheRate)
{
    // Half of each rate, 4000, 11025 and 16000 Hz, lies below the default low-pass cutoff of 19820
    // Hz, so the stage has to lower it.
    for (double rate : { 8000.0, 22050.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        CustomAge age;
        age.prepare (rate, 256, 1);

        // Stable: a loud sine near the top of the band stays bounded and finite.
        juce::AudioBuffer<float> buffer (1, (int) rate);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * rate * 0.4 * i / rate));

        // A whole second goes through in one call, so the stage must also take blocks longer than
        // the 256 samples it was prepared for.
        age.process (buffer);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, buffer.getNumSamples())));
        EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), 2.0f);
        // The lower bound fails a stage that stays bounded only by muting the signal.
        EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.3f);
    }
}

TEST (AgeStage, NoiseOnSilenceIsQuietDifferentPerChannelAndPerInstance)
{
    CustomAge first, second;

    for (auto* age : { &first, &second })
    {
        age->parameterChanged ("age", 0.5f);
        age->prepare (48000.0, 512, 2);
    }

    juce::AudioBuffer<float> a (2, 4800), b (2, 4800);
    a.clear();
    b.clear();
    first.process (a);
    second.process (b);

    EXPECT_GT (a.getRMSLevel (0, 0, 4800), 1e-4f);
    // 0.05 is the noise amount at age 0.5, so the peak has to stay below 0.0125.
    EXPECT_LT (a.getMagnitude (0, 4800), 0.05f * 0.125f * 2.0f);
    // One differing sample is enough to pass; what must not happen is that two channels, or two
    // unseeded instances, carry identical noise.
    EXPECT_NE (std::memcmp (a.getReadPointer (0), a.getReadPointer (1), 4800 * sizeof (float)), 0);
    EXPECT_NE (std::memcmp (a.getReadPointer (0), b.getReadPointer (0), 4800 * sizeof (float)), 0);

    // The same seed gives the same noise.
    CustomAge seededA, seededB;

    for (auto* age : { &seededA, &seededB })
    {
        age->setNoiseSeed (42);
        age->parameterChanged ("age", 0.5f);
        age->prepare (48000.0, 512, 2);
    }

    a.clear();
    b.clear();
    seededA.process (a);
    seededB.process (b);
    // Comparing the second channel shows that the seed fixes more than the first one.
    EXPECT_EQ (std::memcmp (a.getReadPointer (1), b.getReadPointer (1), 4800 * sizeof (float)), 0);
}

TEST (AgeStage, NoNoiseAtTheMinimumAndNoChangeFromOtherIds)
{
    // Other IDs change nothing: the stage filters a sine exactly as a fresh one does, and adds no noise.
    CustomAge age, fresh;
    age.parameterChanged ("time", 1.0f);
    // This differs from the real ID only in case, so IDs must match exactly. If either were
    // accepted, age 1 would add noise to the silence and narrow the band.
    age.parameterChanged ("Age", 1.0f);

    for (auto* stage : { &age, &fresh })
        stage->prepare (48000.0, 512, 2);

    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    // Filters at rest turn zeros into exact zeros, so anything else here is noise. Only `age` gets
    // this block, so the exact match with `fresh` below also needs silence to leave the filters at
    // rest.
    age.process (silence);
    EXPECT_EQ (silence.getMagnitude (0, 4800), 0.0f);

    juce::AudioBuffer<float> a (1, 4800), b (1, 4800);

    for (int i = 0; i < 4800; ++i)
        a.setSample (0, i, (float) std::sin (i * 0.3));

    b.makeCopyOf (a);
    age.process (a);
    fresh.process (b);

    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}

TEST (AgeStage, AChangeKeepsTheFilterStateAndMonoUsesOneChannel)
{
    // Re-sending the same age must not reset the filters: the output continues smoothly.
    CustomAge once, twice;

    for (auto* age : { &once, &twice })
    {
        age->prepare (48000.0, 512, 1);
    }

    juce::AudioBuffer<float> a (1, 1024), b (1, 1024);

    for (int i = 0; i < 1024; ++i)
        a.setSample (0, i, (float) std::sin (i * 0.05));

    b.makeCopyOf (a);
    // These are views of the two halves of one buffer, so the repeated age falls between samples
    // 511 and 512 while the results still collect in `a` and `b`.
    juce::AudioBuffer<float> a1 (a.getArrayOfWritePointers(), 1, 0, 512), a2 (a.getArrayOfWritePointers(), 1, 512, 512);
    juce::AudioBuffer<float> b1 (b.getArrayOfWritePointers(), 1, 0, 512), b2 (b.getArrayOfWritePointers(), 1, 512, 512);
    once.process (a1);
    once.process (a2);
    twice.process (b1);
    // 0.01 is the age that the stage starts with, so the coefficients stay the same and a reset of
    // the filters would show from sample 512 on.
    twice.parameterChanged ("age", 0.01f);
    twice.process (b2);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;

    // Prepared for one channel, a second channel passes untouched.
    juce::AudioBuffer<float> stereo (2, 64);
    juce::FloatVectorOperations::fill (stereo.getWritePointer (1), 0.5f, 64);
    juce::FloatVectorOperations::fill (stereo.getWritePointer (0), 0.5f, 64);
    once.process (stereo);
    EXPECT_EQ (stereo.getSample (1, 63), 0.5f);
    // The change in channel 0 shows that the stage did run on this buffer, so the untouched
    // channel 1 means something.
    EXPECT_NE (stereo.getSample (0, 63), 0.5f);
}
