/*
 * Checks that a StagedFile leaves either the complete new content or the old file untouched under
 * the target's name. The fixture gives each test its own folder with one old file in it, and lists
 * that folder so that a leftover temporary shows. The normal order is open, write, release the
 * stream, commit; the second test breaks a step and expects commit to fail.
 */
#include "tests/support/WriteFailure.h"
#include "state/StagedFile.h"

#include <gtest/gtest.h>

namespace
{
    struct StagedFileFolder : public ::testing::Test
    {
        void SetUp() override
        {
            // createTempFile only picks an unused name; the folder itself is made two lines below.
            folder = juce::File::createTempFile ("staged");
            target = folder.getChildFile ("take.wav");
            ASSERT_TRUE (folder.createDirectory());
            ASSERT_TRUE (target.replaceWithText ("the old content"));
        }

        void TearDown() override { folder.deleteRecursively(); }

        // Hidden files are listed too, so a temporary whose name starts with a dot is counted.
        juce::StringArray names() const
        {
            juce::StringArray result;

            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                result.add (f.getFileName());

            return result;
        }

        juce::File folder, target;
    };

    const juce::String content = juce::String::repeatedString ("sixteen bytes...", 4096);
}

TEST_F (StagedFileFolder, WritesThroughAShortHiddenNameAndThenReplaces)
{
    StagedFile file (target);
    juce::String whyNot;
    auto stream = file.open (whyNot);
    ASSERT_NE (stream, nullptr) << whyNot;
    ASSERT_TRUE (stream->writeText (content, false, false, nullptr));

    // Beside the target until the commit, under a name that every file system takes.
    ASSERT_EQ (names().size(), 2);
    // The listing has no fixed order, so this takes whichever of the two names is not the target.
    const auto temporary = names()[names()[0] == "take.wav" ? 1 : 0];
    EXPECT_TRUE (temporary.startsWithChar ('.'));
    EXPECT_LE (temporary.getNumBytesAsUTF8(), 14u);
    EXPECT_EQ (target.loadFileAsString(), "the old content");

    // The stream must be gone before the commit, which fails while it is still held.
    stream.reset();
    ASSERT_TRUE (file.commit (whyNot)) << whyNot;
    EXPECT_EQ (target.loadFileAsString(), content);
    EXPECT_EQ (names(), juce::StringArray { "take.wav" });
}

TEST_F (StagedFileFolder, AFailureLeavesTheOldFileAndNoTemporary)
{
    const struct
    {
        const char* name;
        bool failWrites;
        bool keepStream;
        bool open;
    } rows[] = {
        { "the disk refuses the write", true, false, true },
        { "the stream is still held at commit", false, true, true },
        { "committed without opening", false, false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::String whyNot;
        {
            // The inner scope destroys the StagedFile before the folder is checked, so whatever
            // its destructor clears away counts as well.
            StagedFile file (target);
            std::unique_ptr<juce::OutputStream> stream;

            if (row.open)
            {
                stream = file.open (whyNot);
                ASSERT_NE (stream, nullptr) << whyNot;
            }

            {
                // Lasts through the release of the stream and the commit, so a write held back in
                // a buffer until then fails too.
                const auto failure = row.failWrites ? std::make_unique<ScopedWriteFailure> (target) : nullptr;

                // The result is ignored on purpose: the commit has to report the failure by
                // itself.
                if (stream != nullptr)
                    stream->writeText (content, false, false, nullptr);

                if (! row.keepStream)
                    stream.reset();

                EXPECT_FALSE (file.commit (whyNot));
            }

            EXPECT_FALSE (whyNot.isEmpty());
            stream.reset();
        }

        EXPECT_EQ (target.loadFileAsString(), "the old content");
        EXPECT_EQ (names(), juce::StringArray { "take.wav" });
    }
}
