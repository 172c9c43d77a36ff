// The files that the standalone application reads and writes beyond its window: the stored state
// and the settings file around it, and the state files of the Options menu. Whatever is in them,
// whatever the disk does and however many copies run, the application starts, says what it could
// not do, and loses nothing that it had.

#include "tests/e2e/StandaloneFilesTest.h"
#include "state/PresetFolders.h"
#include "tools/sounds/FactorySounds.h"

//==============================================================================
TEST_F (StandaloneFilesTest, AStoredStateItAcceptsIsStoredInAFormItAcceptsAtTheNextStart)
{
    // Each is taken as it is; stored at quit, it must come back the same at the next start
    // (a value with many character references, or elements that the missing parameters push
    // over a limit, used to be refused then, and the defaults overwrote the user's patch).
    const juce::String allFive ("<PARAM id=\"age\" value=\"0.4\"/><PARAM id=\"color\" value=\"5.5\"/><PARAM id=\"gain\" value=\"-6.0\"/>"
                                "<PARAM id=\"space\" value=\"0.25\"/><PARAM id=\"time\" value=\"0.3\"/>");
    const struct
    {
        const char* name;
        juce::String text;
        std::vector<Parameter> expected;
    } rows[] = {
        { "non-ASCII text",
          xmlHeader + "<APVTS name=\"" + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 40) + "\">" + allFive + "</APVTS>", played },
        { "markup and line breaks", xmlHeader + "<APVTS note=\"" + juce::String::repeatedString ("a &gt; b&#10;", 20) + "\">" + allFive + "</APVTS>", played },
        { "many elements, parameters missing",
          xmlHeader + "<APVTS><PARAM id=\"gain\" value=\"-6.0\"/>" + juce::String::repeatedString ("<X/>", 1018) + "</APVTS>",
          { { "age", 0.01 }, { "color", 1.0 }, { "gain", -6.0 }, { "space", 0.0 }, { "time", 0.01 } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (StoredState::writeSettings (settingsFile(), StateBlobs::around (row.text).toBase64Encoding()));

        ASSERT_NO_FATAL_FAILURE (startApplication());
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
        const auto first = storedBlob();
        ASSERT_NO_FATAL_FAILURE (expectStoredValues (row.expected));

        ASSERT_NO_FATAL_FAILURE (startApplication());
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
        ASSERT_NO_FATAL_FAILURE (expectStoredValues (row.expected));
        EXPECT_TRUE (storedBlob() == first) << "the second start stored another state";
    }
}

//==============================================================================
TEST_F (StandaloneFilesTest, OptionsMenuLoadsAStateButNoFileTooLargeToBeOne)
{
    // A state at the start of a file, the rest of which no state needs: read whole, it was applied.
    const auto playedBlob = StateBlobs::withParameters (played);
    const auto folder = workFolder.getChildFile ("states");
    ASSERT_TRUE (folder.createDirectory());

    const struct
    {
        const char* name;
        juce::int64 size;
        bool loads;
    } rows[] = {
        { "a state", (juce::int64) playedBlob.getSize(), true },
        { "a state padded to 20 MB", (juce::int64) 20 * 1024 * 1024, false },
        { "a state in a sparse 3 GB file", (juce::int64) 3 * 1024 * 1024 * 1024, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile (juce::String (row.name).replaceCharacter (' ', '-') + ".state");
        ASSERT_TRUE (writeStatePaddedTo (file, playedBlob, row.size));
        ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "lastStateFile", file.getFullPathName() } }));

        ASSERT_NO_FATAL_FAILURE (startApplication());
        ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before loading"));   // painted and ready for input
        ASSERT_NO_FATAL_FAILURE (chooseFromOptionsMenu (3));
        ASSERT_TRUE (waitForWindow ("Load a saved state").has_value()) << application->readOutput();
        ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Return" }));   // the dialog offers the last state file
        juce::Thread::sleep (2000);

        // Whatever the file's size, reading it took no more memory than a state needs.
        EXPECT_LT (peakMemoryOf (application->getPid()), (juce::int64) 1024 * 1024 * 1024);
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));

        ASSERT_NO_FATAL_FAILURE (expectStoredValues (row.loads ? played : defaultParameters));
    }
}

TEST_F (StandaloneFilesTest, OptionsMenuSaveOntoAFullDiskKeepsTheOldFileAndSaysSo)
{
    const juce::MemoryBlock oldState ("the state that was saved here before", 36);
    FullFolder full (workFolder.getChildFile ("full"), workFolder.getChildFile ("mount.log"));
    const auto target = workFolder.getChildFile ("full").getChildFile ("saved.state");
    ASSERT_TRUE (target.replaceWithData (oldState.getData(), oldState.getSize()));

    auto options = applicationOptions();

    if (! full.fill())
    {
        // No right to mount a file system: the disk fills up for this process alone instead,
        // through a limit on the size of the files it writes.
        std::cout << "[ note     ] no small file system could be mounted; a file size limit stands for the full disk" << std::endl;
        options.fileSizeLimit = 16;
    }

    ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "lastStateFile", target.getFullPathName() } }));
    ASSERT_NO_FATAL_FAILURE (startApplication (options));
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before saving"));
    ASSERT_NO_FATAL_FAILURE (chooseFromOptionsMenu (2));
    ASSERT_TRUE (waitForWindow ("Save current state").has_value()) << application->readOutput();
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Return" }));   // the dialog offers the last state file

    ASSERT_TRUE (waitForWindow ("File already exists").has_value());
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Return" }));   // replace it

    EXPECT_TRUE (waitForWindow ("Error whilst saving").has_value()) << "the failed save was not told";

    juce::MemoryBlock afterwards;
    ASSERT_TRUE (target.loadFileAsData (afterwards));
    EXPECT_TRUE (afterwards == oldState) << "the old file was changed: " << afterwards.toString();
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*saved.state*").size(), 1) << "a temporary file was left behind";

    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Return" }));   // the alert's OK
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
}

//==============================================================================
TEST_F (StandaloneFilesTest, ASecondInstanceOnTheSameSettingsStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "first instance"));

    const auto centre = layout.editorToScreen (colorKnob.getCentre());
    ASSERT_TRUE (display->drag (centre, centre - juce::Point<int> (0, 100), 10));
    ASSERT_NO_FATAL_FAILURE (waitForInputToBeHandled());

    // The second one starts, plays, and says that it will not store anything.
    auto secondOptions = applicationOptions();
    secondOptions.outputFile = workFolder.getChildFile ("second.log");
    SpawnedProcess second (secondOptions);
    ASSERT_TRUE (second.isStarted()) << second.getError();
    ASSERT_TRUE (waitForOutput (second, "Another Velmora is running")) << second.readOutput();
    EXPECT_TRUE (display->waitForWindow ("Settings in use", 30000, [&second] { return second.isRunning(); }).has_value())
        << "the second instance showed no notice";

    // The first quits and stores its state; the second, quitting last, must not overwrite it.
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
    const auto firstState = storedBlob();
    const auto color = storedValue (firstState, "color");
    ASSERT_TRUE (color.has_value());
    EXPECT_GT (*color, 1.0 + valueTolerance) << "the first instance did not store the dragged knob";

    second.sendSignal (SIGINT);
    const auto status = second.waitForExit (30000);
    ASSERT_TRUE (status.has_value() && status->isCleanExit()) << second.readOutput();
    EXPECT_TRUE (second.readOutput().contains ("not stored")) << second.readOutput();
    EXPECT_TRUE (storedBlob() == firstState) << "the second instance overwrote the first one's state";

    // With the first gone, a new start holds the settings again and stores at quit.
    ASSERT_NO_FATAL_FAILURE (startApplication());
    EXPECT_FALSE (application->readOutput().contains ("Another Velmora is running"));
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
}

//==============================================================================
TEST_F (StandaloneFilesTest, ASettingsFileThatCannotBeReadSafelyIsSetAsideNotLost)
{
    const auto validState = StateBlobs::withParameters (played).toBase64Encoding();

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    } rows[] = {
        { "larger than any settings",
          [&] (const juce::File& f)
          {
              // Valid settings, then a hole up to 40 MB.
              if (! writeSettingsValues (f, { { "filterState", validState } }))
                  return false;

              juce::FileOutputStream out (f);
              return out.openedOk() && out.setPosition (40 * 1024 * 1024) && out.writeByte (0);
          } },
        { "a pipe", [] (const juce::File& f) { return mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "nested 200,000 levels deep",
          [] (const juce::File& f)
          {
              return f.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000)
                                        + "</PROPERTIES>");
          } },
        { "an entity declaration",
          [] (const juce::File& f)
          {
              return f.replaceWithText (
                  "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                  "<PROPERTIES><VALUE name=\"x\" val=\"&b;&b;&b;\"/></PROPERTIES>");
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto settings = settingsFile();
        ASSERT_TRUE (settings.getParentDirectory().deleteRecursively());
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (row.make (settings));

        ASSERT_NO_FATAL_FAILURE (startApplication());
        EXPECT_TRUE (application->readOutput().contains ("was not read because")) << application->readOutput();
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));

        // Moved beside itself, not deleted; the application stored a fresh state in its place.
        const auto setAside = settings.getSiblingFile (settings.getFileName() + ".set-aside");
        EXPECT_TRUE (setAside.exists()) << "nothing at " << setAside.getFullPathName();
        ASSERT_NO_FATAL_FAILURE (expectStoredValues (defaultParameters));
    }
}

TEST_F (StandaloneFilesTest, SettingsThatCannotBeWrittenAtQuitAreReported)
{
    // The settings' folder cannot be made: a file stands where it would be.
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    ASSERT_NO_FATAL_FAILURE (startApplication());
    application->sendSignal (SIGINT);
    const auto status = application->waitForExit (30000);
    ASSERT_TRUE (status.has_value() && status->isCleanExit()) << application->readOutput();
    // Told at start (the lock beside the file cannot be taken) and at quit, with the cause.
    EXPECT_TRUE (application->readOutput().contains (folder.getFullPathName() + " is not a folder")) << application->readOutput();
    EXPECT_TRUE (application->readOutput().contains ("are not stored")) << application->readOutput();
}

//==============================================================================
TEST_F (StandaloneFilesTest, PresetDialogsStartInTheUsersDocumentsAndAmongTheFactorySounds)
{
    // A file name typed into a dialog that has not moved lands in the folder where it started.
    const auto documents = home.getChildFile ("Documents");
    ASSERT_TRUE (documents.createDirectory());
    const auto factory = PresetFolders::factorySoundsFor (applicationBinary);

    if (! factory.getChildFile ("Soft Pad.xml").existsAsFile())
        GTEST_SKIP() << "the factory sounds are not built beside the application (velmora_factory_sound_files)";

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before the dialogs"));

    const auto typeIntoDialog = [this] (const juce::String& title, const juce::String& text)
    {
        const auto dialog = waitForWindow (title);
        ASSERT_TRUE (dialog.has_value()) << "no \"" << title << "\" dialog appeared";

        // The framework's own dialog (there is no desktop's dialog here) has its file name box
        // across the dialog, above the buttons at its bottom.
        const auto area = display->getGeometry (*dialog);
        ASSERT_TRUE (area.has_value());
        ASSERT_TRUE (display->click ({ area->getCentreX(), area->getBottom() - 64 }));
        ASSERT_TRUE (display->run ({ "xdotool", "type", "--delay", "50", text }).succeeded());
        ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Return" }));
    };

    // The first load dialog shows the factory sounds.
    ASSERT_TRUE (display->click (layout.editorToScreen (juce::Point<int> (405, 60))));
    ASSERT_NO_FATAL_FAILURE (typeIntoDialog ("Load Preset", "Soft Pad.xml"));
    juce::Thread::sleep (1000);

    // The save dialog starts in the documents folder, which the user can write to.
    ASSERT_TRUE (display->click (layout.editorToScreen (saveButton.getCentre())));
    ASSERT_NO_FATAL_FAILURE (typeIntoDialog ("Save Preset", "mine.xml"));
    const auto saved = documents.getChildFile ("mine.xml");

    for (int i = 0; i < 100 && ! saved.existsAsFile(); ++i)
        juce::Thread::sleep (100);

    EXPECT_TRUE (saved.existsAsFile()) << "no preset saved in " << documents.getFullPathName();
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));

    const auto& softPad = *std::find_if (factorySounds.begin(), factorySounds.end(), [] (const FactorySound& s) { return juce::String (s.name) == "Soft Pad"; });
    std::vector<Parameter> expected;

    for (size_t i = 0; i < parameterTable.size(); ++i)
        expected.push_back ({ parameterTable[i].id, softPad.values[i] });

    ASSERT_NO_FATAL_FAILURE (expectStoredValues (expected));
}
