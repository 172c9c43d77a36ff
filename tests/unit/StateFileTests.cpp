/*
 * Runs StateFile::read and StateFile::write on real files in a scratch folder. The read test sets
 * up its entries first, then goes through a table that gives either acceptance or the kind and
 * wording of the refusal. The write test replaces a longer file, then aims at a missing folder,
 * and counts the entries after each attempt to catch leftovers.
 */
#include "state/StateLimits.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SpecialFiles.h"
#include "state/StateBlob.h"
#include "state/StateFile.h"

#include <gtest/gtest.h>

namespace
{
    struct StateFolder : public ::testing::Test
    {
        juce::File write (const char* name, const juce::MemoryBlock& data) { return scratch.write (name, data); }

        // Declared before folder, which is initialised from it; members are built in the order of
        // their declaration.
        const ScratchFolder scratch;
        const juce::File folder { scratch.getFolder() };
    };
}

TEST_F (StateFolder, ReadTakesAnyRegularFileUpToTheLargestStateAndNamesTheReasonOtherwise)
{
    // 34 bytes, without the terminating zero. They are not XML, so the row shows that read does
    // not judge the content.
    const juce::MemoryBlock state ("any bytes, judged by the processor", 34);
    write ("state.xml", state);
    write ("empty.xml", {});
    folder.getChildFile ("folder.xml").createDirectory();

    // Largest accepted, one byte more, and a file far larger than memory whose bytes are a hole.
    write ("largest.xml", juce::MemoryBlock (StateLimits::maximumSize, true));
    write ("one-more.xml", juce::MemoryBlock (StateLimits::maximumSize + 1, true));
    {
        // The scope closes the stream, so the file has its full size before it is read.
        juce::FileOutputStream out (folder.getChildFile ("sparse.xml"));
        ASSERT_TRUE (out.openedOk());
        // The cast makes the product 64 bits wide; as int it would overflow. With the byte written
        // after it the file is 4,294,967,297 bytes long, a size that would look like 1 if it were
        // cut to 32 bits.
        ASSERT_TRUE (out.setPosition ((juce::int64) 4 * 1024 * 1024 * 1024));
        out.writeByte (1);
    }

    // A link to a state is read as the state (a link is not a special file).
    const auto canMakeLinks = folder.getChildFile ("state.xml").createSymbolicLink (folder.getChildFile ("link.xml"), false);

    const auto pipe = folder.getChildFile ("pipe.xml");
    const auto canMakePipes = SpecialFiles::whyNotAvailable().isEmpty();

    if (canMakePipes)
    {
        ASSERT_TRUE (SpecialFiles::makePipe (pipe));
    }

    const struct
    {
        const char* name;
        bool read;
        // Tells two refusals apart: true where there is no regular file to read, false for a
        // regular file refused for its size.
        bool unreadable;
        const char* reason;
    } rows[] = {
        { "state.xml", true, false, "" },
        { "link.xml", true, false, "" },
        { "empty.xml", true, false, "" },
        { "largest.xml", true, false, "" },
        { "one-more.xml", false, false, "larger than 16 MB" },
        { "sparse.xml", false, false, "larger than 16 MB" },
        { "missing.xml", false, true, "does not exist" },
        { "folder.xml", false, true, "a folder" },
        { "pipe.xml", false, true, "a pipe" },   // opening it would wait for a writer
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // Rows whose pipe or link could not be made here are passed over, as their file does not
        // exist.
        if ((juce::String (row.name) == "pipe.xml" && ! canMakePipes) || (juce::String (row.name) == "link.xml" && ! canMakeLinks))
            continue;

        StateFile::Refusal refusal;
        const auto file = folder.getChildFile (row.name);
        const auto blob = StateFile::read (file, refusal);
        ASSERT_EQ (blob.has_value(), row.read) << refusal.reason;

        if (row.read)
        {
            // The size is checked for each accepted file, the bytes only for the two names that
            // lead to the known state.
            EXPECT_EQ ((juce::int64) blob->getSize(), file.getSize());
            const auto holdsTheState = juce::String (row.name) == "state.xml" || juce::String (row.name) == "link.xml";
            EXPECT_TRUE (! holdsTheState || *blob == state);
        }
        else
        {
            EXPECT_EQ (refusal.unreadable, row.unreadable);
            EXPECT_TRUE (refusal.reason.contains (row.reason)) << refusal.reason;
        }
    }
}

TEST_F (StateFolder, WriteReplacesTheFileWholeOrNotAtAll)
{
    const juce::MemoryBlock blob ("new state", 9);
    // 24 bytes against 9 in the new state: writing over the start without shortening the file
    // would leave 15 old bytes, and the comparison below would fail.
    const auto file = write ("preset.xml", juce::MemoryBlock ("a much longer old preset", 24));

    juce::String whyNot;
    ASSERT_TRUE (StateFile::write (file, blob, whyNot)) << whyNot;
    juce::MemoryBlock contents;
    ASSERT_TRUE (file.loadFileAsData (contents));
    EXPECT_EQ (contents, blob);
    // One entry means that no temporary stayed beside the preset.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    // A folder that does not exist: refused with a reason, nothing created.
    EXPECT_FALSE (StateFile::write (folder.getChildFile ("no/such/p.xml"), blob, whyNot));
    EXPECT_TRUE (whyNot.isNotEmpty());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
}
