#include "RenderFixtures.h"
#include "support/SpecialFiles.h"
#include "tools/render/Platform.h"
#include "tools/render/WavFileOutput.h"

#include <gtest/gtest.h>

namespace
{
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
    const auto target = scratch.file ("out.wav");
    const auto audio = ramp (2, 1000);
    // Values beyond full scale must survive: the output is not clipped.
    juce::AudioBuffer<float> loud (2, 10);
    loud.clear();
    loud.setSample (0, 3, 1.75f);
    loud.setSample (1, 4, -1.5f);

    WavFileOutput output (target);
    ASSERT_FALSE (output.open (96000.0, 2).has_value());
    ASSERT_TRUE (output.write (audio, 600));
    ASSERT_TRUE (output.write (loud, 10));
    EXPECT_FALSE (target.exists());   // nothing at the target before the commit
    ASSERT_FALSE (output.commit().has_value());

    EXPECT_EQ (scratch.names(), juce::StringArray { "out.wav" });

    juce::WavAudioFormat format;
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
        const auto target = scratch.file ("out.wav");

        if (targetExisted)
            scratch.write ("out.wav", previous);

        {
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

namespace
{
    /** Whether this run may make symbolic links: false only where the platform may refuse them
        to an ordinary user and did. */
    bool canMakeLinks (const juce::File& folder)
    {
        const auto probe = folder.getChildFile ("probe-link");
        const auto made = folder.createSymbolicLink (probe, true);
        probe.deleteFile();
        return made || SpecialFiles::whyLinksMayBeRefused().isEmpty();
    }

    /** Opening `name` in the scratch folder fails with the output error code and names the path. */
    void expectRefused (ScratchFolder& scratch, const char* name)
    {
        SCOPED_TRACE (name);
        WavFileOutput output (scratch.file (name));
        const auto error = output.open (48000.0, 2);
        ASSERT_TRUE (error.has_value());
        EXPECT_EQ (error->code, ExitCode::unwritableOutput);
        EXPECT_TRUE (error->message.contains (scratch.file (name).getFullPathName())) << error->message;
    }
}

TEST (WavFileOutput, UnwritablePlacesAreRefusedWithCodeEight)
{
    // Nothing may be written, replaced or left behind: not a file in a missing folder, not over a
    // folder.
    ScratchFolder scratch;
    scratch.folder().getChildFile ("folder.wav").createDirectory();
    const auto before = scratch.names();

    for (const auto* name : { "missing/out.wav", "folder.wav" })
        expectRefused (scratch, name);

    EXPECT_EQ (scratch.names(), before);
    EXPECT_FALSE (scratch.file ("missing").exists());
}

TEST (WavFileOutput, LinksToUnwritablePlacesAreRefusedWithCodeEight)
{
    // Not through links to a folder, nor links that go round in a circle.
    ScratchFolder scratch;
    scratch.folder().getChildFile ("folder.wav").createDirectory();

    if (! canMakeLinks (scratch.folder()))
        GTEST_SKIP() << SpecialFiles::whyLinksMayBeRefused();

    ASSERT_TRUE (scratch.file ("folder.wav").createSymbolicLink (scratch.file ("link-to-folder.wav"), true));
    ASSERT_TRUE (scratch.file ("loop-b.wav").createSymbolicLink (scratch.file ("loop-a.wav"), true));
    ASSERT_TRUE (scratch.file ("loop-a.wav").createSymbolicLink (scratch.file ("loop-b.wav"), true));
    const auto before = scratch.names();

    for (const auto* name : { "link-to-folder.wav", "loop-a.wav" })
        expectRefused (scratch, name);

    EXPECT_EQ (Platform::kindOfNonFile (scratch.file ("link-to-folder.wav")), "a folder");
    EXPECT_EQ (scratch.names(), before);
}

TEST (WavFileOutput, PipesAndSocketsAreRefusedWithCodeEight)
{
    // A rename would replace a pipe or a socket with a file.
    if (const auto why = SpecialFiles::whyNotAvailable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    ScratchFolder scratch;
    ASSERT_TRUE (SpecialFiles::makePipe (scratch.file ("pipe.wav")));
    ASSERT_TRUE (scratch.file ("pipe.wav").createSymbolicLink (scratch.file ("link-to-pipe.wav"), true));
    const SpecialFiles::BoundSocket socket (scratch.file ("socket.wav"));
    ASSERT_TRUE (socket.isBound());

    const auto before = scratch.names();

    for (const auto* name : { "pipe.wav", "socket.wav", "link-to-pipe.wav" })
        expectRefused (scratch, name);

    EXPECT_EQ (scratch.names(), before);
    EXPECT_EQ (Platform::kindOfNonFile (scratch.file ("pipe.wav")), "a pipe");
    EXPECT_EQ (Platform::kindOfNonFile (scratch.file ("socket.wav")), "a socket");
}

TEST (WavFileOutput, ALinkIsFollowedAndStaysALink)
{
    // The file a link points to is replaced; a dangling link gets the file it names. Either way
    // the link stays a link.
    ScratchFolder scratch;
    scratch.folder().getChildFile ("renders").createDirectory();
    scratch.write ("renders/take.wav", juce::MemoryBlock ("old take", 8));

    if (! canMakeLinks (scratch.folder()))
        GTEST_SKIP() << SpecialFiles::whyLinksMayBeRefused();

    ASSERT_TRUE (scratch.file ("renders/take.wav").createSymbolicLink (scratch.file ("current.wav"), true));
    ASSERT_TRUE (scratch.file ("renders/next-take.wav").createSymbolicLink (scratch.file ("next.wav"), true));

    for (const auto* link : { "current.wav", "next.wav" })
    {
        SCOPED_TRACE (link);
        WavFileOutput output (scratch.file (link));
        ASSERT_FALSE (output.open (48000.0, 1).has_value());
        juce::AudioBuffer<float> block (1, 64);
        block.clear();
        ASSERT_TRUE (output.write (block, 64));
        ASSERT_FALSE (output.commit().has_value());

        EXPECT_TRUE (scratch.file (link).isSymbolicLink());
        EXPECT_GT (scratch.file (link).getLinkedTarget().getSize(), 64 * 4);
    }

    EXPECT_EQ (scratch.names(), (juce::StringArray { "current.wav", "next.wav", "renders" }));
    EXPECT_EQ (scratch.folder().getChildFile ("renders").findChildFiles (juce::File::findFiles, false, "*").size(), 2);
}
