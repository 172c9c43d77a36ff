#include "support/Rendering.h"
#include "engine/StateFile.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock blobWithRoot (const char* rootName)
    {
        juce::XmlElement root (rootName);
        auto* parameter = root.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", "gain");
        parameter->setAttribute ("value", -6.0);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        return blob;
    }

    struct StateFolder : public ::testing::Test
    {
        void SetUp() override
        {
            folder = juce::File::createTempFile ("states");
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override   { folder.deleteRecursively(); }

        juce::File write (const char* name, const juce::MemoryBlock& data)
        {
            const auto file = folder.getChildFile (name);
            EXPECT_TRUE (data.isEmpty() ? file.create().wasOk() : file.replaceWithData (data.getData(), data.getSize()));
            return file;
        }

        juce::File folder;
        VelmoraAudioProcessor processor;
        const juce::Identifier type = processor.apvts.state.getType();
    };
}

TEST_F (StateFolder, ReadAcceptsWhatTheProcessorAcceptsAndNamesTheReasonOtherwise)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    write ("saved.state", saved);
    write ("lower-case.state", blobWithRoot ("apvts"));
    write ("other-root.state", blobWithRoot ("SOMETHING"));
    write ("garbage.state", juce::MemoryBlock ("plainly not a state", 19));
    write ("empty.state", {});
    folder.getChildFile ("folder.state").createDirectory();
    {
        // A state followed by many megabytes is too large to be one.
        juce::FileOutputStream out (folder.getChildFile ("huge.state"));
        out.write (saved.getData(), saved.getSize());
        const juce::MemoryBlock zeros (1024 * 1024, true);

        for (int i = 0; i < 17; ++i)
            out.write (zeros.getData(), zeros.getSize());
    }

    // Accepted rows give the gain that a processor has after taking the blob. The size bound is
    // the file reader's own: the processor would take the state at the start of the huge file.
    const struct { const char* name; bool accepted; bool unreadable; const char* reason; float gain; } rows[] = {
        { "saved.state",      true,  false, "",                     0.0f },
        { "lower-case.state", true,  false, "",                     -6.0f },
        { "other-root.state", false, false, "not a APVTS state",    -30.0f },
        { "garbage.state",    false, false, "does not start like",  -30.0f },
        { "empty.state",      false, false, "too short",            -30.0f },
        { "huge.state",       false, false, "too large",            0.0f },
        { "missing.state",    false, true,  "does not exist",       -30.0f },
        { "folder.state",     false, true,  "folder",               -30.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        StateFile::Refusal refusal;
        const auto blob = StateFile::read (folder.getChildFile (row.name), type, refusal);
        ASSERT_EQ (blob.has_value(), row.accepted);

        if (! row.accepted)
        {
            EXPECT_EQ (refusal.unreadable, row.unreadable);
            EXPECT_TRUE (refusal.reason.contains (row.reason)) << refusal.reason;
        }

        // The check agrees with the processor, on acceptance and on refusal.
        juce::MemoryBlock contents;
        folder.getChildFile (row.name).loadFileAsData (contents);
        VelmoraAudioProcessor target;
        setParameter (target, "gain", -30.0f);
        target.setStateInformation (contents.getData(), (int) contents.getSize());
        EXPECT_FLOAT_EQ (parameterValue (target, "gain"), row.gain);
    }
}

TEST_F (StateFolder, WriteReplacesTheFileWholeOrNotAtAll)
{
    const juce::MemoryBlock blob ("new state", 9);
    const auto file = write ("preset.xml", juce::MemoryBlock ("a much longer old preset", 24));

    juce::String whyNot;
    ASSERT_TRUE (StateFile::write (file, blob, whyNot)) << whyNot;
    juce::MemoryBlock contents;
    ASSERT_TRUE (file.loadFileAsData (contents));
    EXPECT_EQ (contents, blob);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    // A folder that does not exist: refused with a reason, nothing created.
    EXPECT_FALSE (StateFile::write (folder.getChildFile ("no/such/p.xml"), blob, whyNot));
    EXPECT_TRUE (whyNot.isNotEmpty());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

TEST (StateFileSettings, OnlyAWellFormedSizeWithinTheBoundIsDecoded)
{
    juce::MemoryBlock state;
    VelmoraAudioProcessor().getStateInformation (state);

    const auto decoded = StateFile::fromSettingsText (state.toBase64Encoding());
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, state);

    // The framework's decoder would allocate each of these sizes, or fail to.
    for (const auto* text : { "-1.AB", "0.", "16777217.AB", "4294967295.AB", "99999999999999.AB", "+5.AB",
                              " 5.AB", "5", "", ".AB", "1e3.AB", "abc.AB" })
        EXPECT_FALSE (StateFile::fromSettingsText (text).has_value()) << text;

    EXPECT_TRUE (StateFile::fromSettingsText ("16777216.AB").has_value());
}
