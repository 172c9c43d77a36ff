/*
 * Checks that a save and a load carry a processor's whole state through a file, and that a file
 * that is no state, or a write that fails, leaves the processor and the old file as they were. The
 * fixture's tests compare state blobs or single parameters before and after a call. Saves and
 * loads also move presetDirectory, and the tests follow it to the folders where the two dialogs
 * start. The remaining tests cover the search for factory sounds from the path of a program or
 * plug-in, and the splitting of long paths for an alert.
 */
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WriteFailure.h"
#include "editor/PresetFiles.h"
#include "state/PresetFolders.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // GoogleTest builds a new fixture object for each test, so files made by one test are not in
    // the folder of the next.
    struct PresetFolder : public ::testing::Test
    {
        juce::MemoryBlock blobOf (VelmoraAudioProcessor& p)
        {
            juce::MemoryBlock blob;
            p.getStateInformation (blob);
            return blob;
        }

        // Must stay declared before `folder`: members are initialised in the order of their
        // declaration, and `folder` reads this one.
        const ScratchFolder scratch;
        const juce::File folder { scratch.getFolder() };
    };
}

TEST_F (PresetFolder, SaveThenLoadRestoresAllFiveParameters)
{
    VelmoraAudioProcessor processor;
    // None of these values is zero, so a load that skipped a parameter would leave it away from
    // its value after the reset below.
    const std::pair<const char*, float> values[] = { { "gain", -12.0f }, { "time", 0.4f }, { "color", 6.0f }, { "space", 0.6f }, { "age", 0.3f } };

    for (auto& [id, value] : values)
        setParameter (processor, id, value);

    const auto file = folder.getChildFile ("warm.xml");
    ASSERT_TRUE (PresetFiles::save (processor, file).wasOk());

    for (auto& [id, value] : values)
        setParameter (processor, id, 0.0f);

    PresetFiles::load (processor, file);

    for (auto& [id, value] : values)
        EXPECT_NEAR (parameterValue (processor, id), value, 1e-6f) << id;
}

TEST_F (PresetFolder, SavedFileHoldsExactlyTheStateBlobEvenOverALongerFile)
{
    VelmoraAudioProcessor processor;
    const auto file = folder.getChildFile ("preset.xml");
    // 19 characters times 500 give 9500 bytes, far more than a state of five parameters. A save
    // that wrote over the start without cutting the file would leave a tail of old text and fail
    // the comparison.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old preset content ", 500)));

    ASSERT_TRUE (PresetFiles::save (processor, file).wasOk());

    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    // Comparing the blocks checks the length as well as the bytes: the file has no header or line
    // end of its own around the state.
    EXPECT_EQ (saved, blobOf (processor));

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (scratch.names().size(), 1) << scratch.names().joinIntoString (", ");
}

TEST_F (PresetFolder, FilesThatAreNotStatesChangeNothing)
{
    VelmoraAudioProcessor processor;
    setParameter (processor, "color", 4.0f);
    // Taken with "color" at 4 and not at its default of 1, so a load that reset the parameters
    // would show up as well as one that applied something.
    const auto before = blobOf (processor);

    juce::MemoryBlock random (2000);
    // The fixed seed gives the same 2000 bytes on every run, so a failure can be repeated.
    juce::Random r (3);

    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) r.nextInt (256);

    const auto empty = folder.getChildFile ("empty.xml");
    const auto plain = folder.getChildFile ("plain.xml");
    const auto noise = folder.getChildFile ("noise.xml");
    const auto huge = folder.getChildFile ("huge.xml");
    ASSERT_TRUE (empty.create());
    // Readable XML with the right root, but without the binary header that a state blob starts
    // with. Had it been applied, "color" would have gone from 4 to 9.
    ASSERT_TRUE (plain.replaceWithText ("<?xml version=\"1.0\"?>\n<APVTS><PARAM id=\"color\" value=\"9\"/></APVTS>\n"));
    ASSERT_TRUE (noise.replaceWithData (random.getData(), random.getSize()));
    {
        // A state followed by many megabytes is too large to be a preset.
        juce::FileOutputStream out (huge);
        out.write (before.getData(), before.getSize());
        juce::MemoryBlock zeros (1024 * 1024, true);

        // 17 blocks of 1 MiB put 17,825,792 zero bytes behind the state. The stream is destroyed
        // at the end of this scope, which flushes and closes the file before the loop below reads
        // it.
        for (int i = 0; i < 17; ++i)
            out.write (zeros.getData(), zeros.getSize());
    }

    // One processor goes through all the files, so `before` stays the right answer only as long as
    // each load changes nothing. The last file is never created, which covers a path that does not
    // exist.
    for (const auto& file : { empty, plain, noise, huge, folder.getChildFile ("missing.xml") })
    {
        SCOPED_TRACE (file.getFileName());
        PresetFiles::load (processor, file);
        EXPECT_EQ (blobOf (processor), before);
    }
}

TEST_F (PresetFolder, AFailedSaveLeavesTheOldFileIntact)
{
    VelmoraAudioProcessor processor;
    const auto file = folder.getChildFile ("keep.xml");
    const juce::String oldContent ("the preset that was here before");
    ASSERT_TRUE (file.replaceWithText (oldContent));

    {
        // The object lives to the end of this block, so the checks of the old content below run
        // after it is gone.
        ScopedWriteFailure failure (file);
        const auto saved = PresetFiles::save (processor, file);
        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().isNotEmpty());
    }

    EXPECT_EQ (file.loadFileAsString(), oldContent);
    // The old file is still the only entry: a save that fails midway must not leave a partly
    // written file beside it.
    EXPECT_EQ (scratch.names().size(), 1) << scratch.names().joinIntoString (", ");

    // A folder that does not exist fails too, and creates nothing.
    EXPECT_TRUE (PresetFiles::save (processor, folder.getChildFile ("no/such/folder/p.xml")).failed());
}

TEST_F (PresetFolder, StartFolderFollowsEachChosenFile)
{
    VelmoraAudioProcessor processor;
    // Read before the first save or load, since either of them moves presetDirectory.
    const auto first = processor.presetDirectory;

    const auto a = folder.getChildFile ("a");
    const auto b = folder.getChildFile ("b");
    ASSERT_TRUE (a.createDirectory());
    ASSERT_TRUE (b.createDirectory());

    PresetFiles::save (processor, a.getChildFile ("one.xml"));
    EXPECT_EQ (processor.presetDirectory, a);

    // Even when the file is not a state, or the save fails, the folder follows the choice.
    PresetFiles::load (processor, b.getChildFile ("missing.xml"));
    EXPECT_EQ (processor.presetDirectory, b);
    PresetFiles::save (processor, folder.getChildFile ("gone/x.xml"));
    // "gone" was never created, so presetDirectory can name a folder that does not exist and says
    // nothing about whether it can be opened.
    EXPECT_EQ (processor.presetDirectory, folder.getChildFile ("gone"));

    // A new processor starts again from the first folder.
    EXPECT_EQ (VelmoraAudioProcessor().presetDirectory, first);
}

#if JUCE_WINDOWS
TEST (PresetStartFolder, IsThePublicDocumentsFolder)
{
    EXPECT_EQ (VelmoraAudioProcessor().presetDirectory, juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory));
}
#else
TEST (PresetStartFolder, IsTheUsersDocumentsFolderElseTheHomeFolderNeverOpt)
{
    // The framework finds the home folder and the XDG folders through HOME.
    const ScratchFolder home;
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ASSERT_EQ (setenv ("HOME", home.getFolder().getFullPathName().toRawUTF8(), 1), 0);

    const struct
    {
        const char* name;
        const char* userDirs;    // ~/.config/user-dirs.dirs, or null for none
        const char* makeFolder;  // made in the home folder, or null
        const char* expected;    // in the home folder; "" for the home folder itself
    } rows[] = {
        { "the XDG documents folder", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers", "Papers" },
        { "no XDG entry: ~/Documents", nullptr, "Documents", "Documents" },
        { "no documents folder: home", nullptr, nullptr, "" },
        { "an XDG folder that is missing: home", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", nullptr, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // Each row needs an empty home. Otherwise the user-dirs.dirs and Papers of the first row
        // would still decide the second, and Documents of the second would be found by the third.
        for (const auto& child : home.getFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            child.deleteRecursively();

        if (row.userDirs != nullptr)
        {
            // create() also makes the missing .config folder, so it has to come before the text is
            // written.
            ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").create() && home.getChildFile (".config/user-dirs.dirs").replaceWithText (row.userDirs));
        }

        if (row.makeFolder != nullptr)
        {
            ASSERT_TRUE (home.getChildFile (row.makeFolder).createDirectory());
        }

        // The start folder is settled when a processor is constructed, so each row needs a new
        // one, made after its files are in place.
        const auto start = VelmoraAudioProcessor().presetDirectory;
        EXPECT_EQ (start, juce::String (row.expected).isEmpty() ? home.getFolder() : home.getChildFile (row.expected));
        EXPECT_TRUE (start.isDirectory());
    }

    // The environment belongs to the whole process: without this, later tests would go on looking
    // in the scratch folder.
    setenv ("HOME", oldHome.toRawUTF8(), 1);
}
#endif

TEST (FactorySoundsFolder, IsFoundBesideTheInstalledProgramOrPlugIn)
{
    const ScratchFolder prefix;
    const auto presets = prefix.getChildFile ("share/velmora/presets");
    ASSERT_TRUE (presets.createDirectory());

    const struct
    {
        const char* binary;
        bool found;
    } rows[] = {
        { "bin/Velmora", true },
        { "lib/vst3/Velmora.vst3/Contents/x86_64-linux/Velmora.so", true },
        { "lib/lv2/Velmora.lv2/Velmora.so", true },
        { "Velmora.exe", true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.binary);
        // The binaries are never created, so the answer comes from the path alone. The distance
        // varies: the shared folder's parent is one level above bin, but five above x86_64-linux
        // in the VST3 bundle.
        EXPECT_EQ (PresetFolders::factorySoundsFor (prefix.getChildFile (row.binary)), presets);
    }

    // A build tree keeps them in factory-sounds/presets; elsewhere there are none.
    const ScratchFolder build;
    ASSERT_TRUE (build.getChildFile ("factory-sounds/presets").createDirectory());
    // Here the root of the build tree is four levels above the Standalone folder that holds the
    // program.
    EXPECT_EQ (PresetFolders::factorySoundsFor (build.getChildFile ("plugin/Velmora_artefacts/Release/Standalone/Velmora")),
               build.getChildFile ("factory-sounds/presets"));

    const ScratchFolder elsewhere;
    EXPECT_FALSE (PresetFolders::factorySoundsFor (elsewhere.getChildFile ("a/b/c/d/e/f/g/h/i/Velmora")).isDirectory());
}

TEST_F (PresetFolder, LoadStartsAmongTheFactorySoundsUntilAFileIsChosen)
{
    VelmoraAudioProcessor processor;
    // Whether this folder exists depends on where the test program runs, so the checks on it allow
    // for both cases.
    const auto factory = PresetFolders::factorySounds();
    EXPECT_EQ (PresetFiles::loadDialogFolder (processor), factory.isDirectory() ? factory : processor.presetDirectory);

    // Once the user has chosen a file, both dialogs start in its folder, even the folder where
    // the dialogs first started.
    const auto first = processor.presetDirectory;
    // presetDirectory is the same folder before and after this call. Where factory sounds exist,
    // the load dialog still has to change its start, so it cannot tell from the folder alone that
    // a file was chosen.
    PresetFiles::load (processor, first.getChildFile ("not-there.xml"));
    EXPECT_EQ (PresetFiles::loadDialogFolder (processor), first);

    PresetFiles::save (processor, folder.getChildFile ("mine.xml"));
    EXPECT_EQ (PresetFiles::loadDialogFolder (processor), folder);
    EXPECT_EQ (PresetFiles::saveDialogFolder (processor), folder);

    // After a factory sound was loaded, the load dialog goes back among them, but the save
    // dialog starts where the user can write.
    if (factory.isDirectory())
    {
        PresetFiles::load (processor, factory.getChildFile ("Soft Pad.xml"));
        EXPECT_EQ (PresetFiles::loadDialogFolder (processor), factory);
        // This is the folder from before any choice, not the one of mine.xml, although that was
        // the last file the user saved.
        EXPECT_EQ (PresetFiles::saveDialogFolder (processor), first);
    }
}

TEST_F (PresetFolder, HostileFixturesChangeNothingOrOnlyWhatIsUsable)
{
    // A preset whose entity would expand to megabytes (seconds of parsing) is refused whole; one
    // with values that are not numbers applies its other values and leaves those at the defaults.
    const juce::File fixtures (VELMORA_FIXTURES_DIR);
    VelmoraAudioProcessor processor;
    const std::pair<const char*, float> moved[] = { { "gain", -12.0f }, { "time", 0.4f }, { "color", 6.0f }, { "space", 0.6f }, { "age", 0.3f } };

    for (auto& [id, value] : moved)
        setParameter (processor, id, value);

    PresetFiles::load (processor, fixtures.getChildFile ("entity-expansion.state"));

    for (auto& [id, value] : moved)
        EXPECT_NEAR (parameterValue (processor, id), value, 1e-6f) << id;

    PresetFiles::load (processor, fixtures.getChildFile ("not-a-number.state"));
    // "color" and "space" return from 6 and 0.6 to their defaults of 1 and 0, while the other
    // three take the numbers in the file. The values moved before the first load make that return
    // visible, so the order of the two loads matters.
    const std::pair<const char*, float> expected[] = { { "gain", -6.0f }, { "time", 0.3f }, { "color", 1.0f }, { "space", 0.0f }, { "age", 0.5f } };

    for (auto& [id, value] : expected)
        EXPECT_NEAR (parameterValue (processor, id), value, 1e-6f) << id;

    // Parameters that read back well do not prove that the sound is unharmed, so a tenth of a
    // second is rendered and checked for samples that are not finite.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (allFinite (render (processor, 4800, 512, { noteOn (0, 60) })));
}

TEST (PresetFileAlerts, ALongPathIsShownWholeInLinesThatFit)
{
    // The alert wraps only at spaces: a long path in one piece ran off its edge.
    const struct
    {
        const char* name;
        juce::String path;
    } rows[] = {
        { "short", "/home/user/a.state" },
        { "deep", "/home/" + juce::String::repeatedString ("folder/", 40) + "sound.state" },
        { "one long name", "/tmp/" + juce::String::repeatedString ("n", 255) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The deep path has 297 characters and the long name makes 260, so each needs at least
        // five lines of 60. The second has no slash inside its last 255 characters, so breaking at
        // folders is not enough.
        const auto lines = juce::StringArray::fromLines (PresetFiles::pathForAlert (juce::File (row.path)));
        // Joined with nothing between them, the lines must give back the path: apart from the line
        // breaks, no character is added or lost.
        EXPECT_EQ (lines.joinIntoString (""), juce::File (row.path).getFullPathName());

        for (const auto& line : lines)
            EXPECT_LE (line.length(), 60) << line;
    }
}
