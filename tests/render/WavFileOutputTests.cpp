/*
 * Checks that a WAV file appears at its target only on commit, and that an output dropped before
 * that leaves the folder as it was. The order is open, then the writes, then commit, and until
 * then the samples sit in a temporary file in the same folder. A committed file is read back
 * through JUCE's WAV reader and compared exactly; an abandoned one is judged by the names and
 * contents left behind.
 */
#include "tests/render/RenderFixtures.h"
#include "tools/render/WavFileOutput.h"

#include <gtest/gtest.h>

namespace
{
    // Each channel climbs from -0.5 to just under 0.5, raised by 0.25 per channel: with 1000
    // samples, channel 1 starts at -500 / 1000 + 0.25 = -0.25. Swapped channels or shifted samples
    // therefore change the values.
    juce::AudioBuffer<float> ramp (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, (float) (i - numSamples / 2) / (float) numSamples + (float) c * 0.25f);

        return buffer;
    }
}

TEST (WavFileOutput, CommittedFileHoldsTheSamplesAsFloats)
{
    ScratchFolder scratch;
    const auto target = scratch.getChildFile ("out.wav");
    const auto audio = ramp (2, 1000);
    // Values beyond full scale must survive: the output is not clipped.
    juce::AudioBuffer<float> loud (2, 10);
    loud.clear();
    loud.setSample (0, 3, 1.75f);
    loud.setSample (1, 4, -1.5f);

    WavFileOutput output (target);
    ASSERT_FALSE (output.open (96000.0, 2).has_value());
    // Only 600 of the 1000 samples are written, so the count must come from the argument. The loud
    // block then starts at 600, which puts its peaks at 603 and 604.
    ASSERT_TRUE (output.write (audio, 600));
    ASSERT_TRUE (output.write (loud, 10));
    EXPECT_FALSE (target.exists());   // nothing at the target before the commit
    ASSERT_FALSE (output.commit().has_value());

    // Also shows that the temporary file is gone.
    EXPECT_EQ (scratch.names(), juce::StringArray { "out.wav" });

    juce::WavAudioFormat format;
    // The reader takes over the released stream; true has it deleted even if no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 96000.0);
    EXPECT_EQ (reader->lengthInSamples, 610);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    juce::AudioBuffer<float> readBack (2, 610);
    ASSERT_TRUE (reader->read (&readBack, 0, 610, 0, true, true));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ (readBack.getSample (c, i), audio.getSample (c, i)) << c << ", " << i;

    EXPECT_EQ (readBack.getSample (0, 603), 1.75f);
    EXPECT_EQ (readBack.getSample (1, 604), -1.5f);
}

TEST (WavFileOutput, AnAbandonedRenderLeavesNoFileAndKeepsAnExistingOne)
{
    for (const auto targetExisted : { false, true })
    {
        SCOPED_TRACE (targetExisted ? "over an existing file" : "no file before");
        ScratchFolder scratch;
        const juce::MemoryBlock previous ("previous contents", 17);
        const auto target = scratch.getChildFile ("out.wav");

        if (targetExisted)
            scratch.write ("out.wav", previous);

        {
            // Ends its scope without a commit, so the destructor has run before the folder is
            // checked.
            WavFileOutput output (target);
            ASSERT_FALSE (output.open (48000.0, 1).has_value());
            ASSERT_TRUE (output.write (ramp (1, 4096), 4096));
            EXPECT_EQ (scratch.names().size(), targetExisted ? 2 : 1);   // the hidden temporary file
        }

        if (targetExisted)
        {
            juce::MemoryBlock now;
            ASSERT_TRUE (target.loadFileAsData (now));
            EXPECT_EQ (now, previous);
            EXPECT_EQ (scratch.names(), juce::StringArray { "out.wav" });
        }
        else
        {
            EXPECT_TRUE (scratch.names().isEmpty()) << scratch.names().joinIntoString (", ");
        }
    }
}
