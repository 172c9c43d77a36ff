// The settings file as the application reads, locks and writes it: only what it wrote itself is
// read back, at a bounded cost; it is written as every other file is; one Velmora at a time
// stores it, and a second one, or one that cannot take the lock, says so and stores nothing.

#include "tests/e2e/StandaloneFilesTest.h"

#include <unistd.h>

namespace
{
    // Gives the permission bits alone: a plain file's 0100600 comes back as 0600. stat follows
    // links, so a link yields the mode of the file it leads to. A file that cannot be examined
    // gives -1, which equals no mode.
    int modeOf (const juce::File& file)
    {
        // A function and a struct are both called stat; the keyword picks the struct.
        struct stat status
        {
        };
        return stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? (int) (status.st_mode & 07777) : -1;
    }

    /** The names of the VALUE elements in a settings file, read byte by byte. */
    juce::StringArray valueNames (const juce::File& settingsFile)
    {
        juce::StringArray names;

        // A file that does not parse leaves the list empty. A loop over the names then checks
        // nothing, so such a caller needs another check that the file was read.
        if (const auto xml = juce::parseXML (settingsFile))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                names.add (value->getStringAttribute ("name"));

        return names;
    }

    /** The other files in the settings' folder: temporary files left behind, set-aside copies. */
    juce::StringArray filesBeside (const juce::File& settingsFile)
    {
        juce::StringArray names;

        // Folders count too, since something set aside need not be a plain file. The lock is left
        // out because the application keeps it beside the settings in ordinary runs.
        for (const auto& file : settingsFile.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (file.getFileName() != settingsFile.getFileName() && file.getFileName() != settingsFile.getFileName() + ".lock")
                names.add (file.getFileName());

        return names;
    }
}

// Adds whole start-and-quit runs to the fixture, and the played values as the text that the
// settings hold under filterState. Those values differ from the defaults, so a state that was kept
// can be told from a fresh one.
class StandaloneSettingsTest : public StandaloneFilesTest
{
protected:
    /** Starts, quits with Ctrl-C and expects a line on standard error holding `said` (if any). */
    void startAndQuit (const juce::String& said, SpawnedProcess::Options options)
    {
        // A fatal failure in here returns from this helper only, which is why the tests wrap their
        // calls to it in ASSERT_NO_FATAL_FAILURE again.
        ASSERT_NO_FATAL_FAILURE (startApplication (options));
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));

        // The log is read after the exit, so a line written at the start and one written at quit
        // both count. An empty text skips the check.
        if (said.isNotEmpty())
            EXPECT_TRUE (options.outputFile.loadFileAsString().contains (said)) << options.outputFile.loadFileAsString();
    }

    void startAndQuit (const juce::String& said) { startAndQuit (said, applicationOptions()); }

    juce::String playedState() const { return StateBlobs::withParameters (played).toBase64Encoding(); }
};

//==============================================================================
TEST_F (StandaloneSettingsTest, ValuesThatWouldBeDearToReadAreDroppedAndTheStateKept)
{
    juce::String nested;

    // Wraps the text once per pass: "<a></a>", then "<a><a></a></a>", up to 34 levels. Stored as
    // an attribute it is escaped, so the settings file itself stays shallow and the depth shows
    // only when the value is parsed on its own.
    for (int i = 0; i < 34; ++i)
        nested = "<a>" + nested + "</a>";

    const struct
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::String>> extra;
    } rows[] = {
        { "an escaped value nesting 34 levels", { { "audioSetup", nested } } },
        { "a small internal entity in the audio setup", { { "audioSetup", "<!DOCTYPE a [<!ENTITY e \"xxxxxxxxxx\">]><a b=\"&e;&e;&e;\"/>" } } },
        { "100,000 values",
          []
          {
              std::vector<std::pair<juce::String, juce::String>> values;

              // The names differ (v0 to v99999) and the texts are empty, so it is the number of
              // values that makes this row dear, not their size.
              for (int i = 0; i < 100000; ++i)
                  values.emplace_back ("v" + juce::String (i), juce::String());

              return values;
          }() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Each row starts without the settings, lock or other files of the row before.
        ASSERT_TRUE (settingsFile().getParentDirectory().deleteRecursively());
        auto values = row.extra;
        // The state goes in last, behind the values to be dropped: in the third row it is number
        // 100,001 and must still be found.
        values.emplace_back ("filterState", playedState());
        ASSERT_TRUE (writeSettingsValues (settingsFile(), values));

        ASSERT_NO_FATAL_FAILURE (startAndQuit ("were dropped"));
        ASSERT_NO_FATAL_FAILURE (expectStoredValues (played));

        // Only what the application writes is written back, and the next start reads all of it.
        for (const auto& name : valueNames (settingsFile()))
            EXPECT_TRUE (juce::StringArray ({ "filterState", "audioSetup", "shouldMuteInput", "windowX", "windowY", "lastStateFile" }).contains (name)) << name;

        ASSERT_NO_FATAL_FAILURE (startApplication());
        // The first run rewrote the file, so this start should find nothing to complain of. The
        // quit that follows stores once more, and the state must survive that round too.
        EXPECT_FALSE (application->readOutput().contains ("Velmora:")) << application->readOutput();
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
        ASSERT_NO_FATAL_FAILURE (expectStoredValues (played));
    }
}

TEST_F (StandaloneSettingsTest, ALinkedSettingsFileStaysALinkAndItsPermissionsAreKept)
{
    const auto real = workFolder.getChildFile ("elsewhere").getChildFile ("real.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeSettingsValues (real, { { "filterState", playedState() } }));
    // Under the common umask of 022 a newly created file would get 0644, so 0600 shows whether the
    // permissions were carried over.
    ASSERT_EQ (chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_EQ (symlink (real.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);
    ASSERT_NO_FATAL_FAILURE (startAndQuit ({}));

    // Renaming a new file onto the link's own path would have put a plain file in its place.
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_EQ (modeOf (real), 0600);
    ASSERT_NO_FATAL_FAILURE (expectStoredValues (played));   // read through the link, which leads to the stored file
    // The test wrote only filterState, so windowX can have come only from the application, through
    // the link.
    EXPECT_TRUE (valueNames (real).contains ("windowX")) << "the linked file was not written";
    EXPECT_TRUE (filesBeside (settingsFile()).isEmpty()) << filesBeside (settingsFile()).joinIntoString (", ");
}

TEST_F (StandaloneSettingsTest, AWriteProtectedSettingsFileIsLeftAloneAndThatIsTold)
{
    ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "filterState", playedState() } }));
    // The mode alone does not stop a replacement: renaming over a file needs rights to its folder
    // only, and root may write regardless. The text stays the same only if the application heeds
    // the mode itself.
    ASSERT_EQ (chmod (settingsFile().getFullPathName().toRawUTF8(), 0444), 0);
    const auto before = settingsFile().loadFileAsString();

    ASSERT_NO_FATAL_FAILURE (startAndQuit ("Could not write the settings file " + settingsFile().getFullPathName()));
    EXPECT_EQ (settingsFile().loadFileAsString(), before);
    EXPECT_EQ (modeOf (settingsFile()), 0444);
}

TEST_F (StandaloneSettingsTest, AQuitUnderAFileSizeLimitSaysSoAndLeavesNoTemporaryFile)
{
    // A long last state file makes the settings larger than the limit the quit writes under.
    const auto longPath = "/" + juce::String::repeatedString ("d", 200) + "/" + juce::String::repeatedString ("x", 40000);
    // The path has 1 + 200 + 1 + 40,000 = 40,202 characters, well over the limit of 16,384 bytes
    // set below. The test writes this file itself, outside that limit.
    ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "filterState", playedState() }, { "lastStateFile", longPath } }));
    const auto before = settingsFile().loadFileAsString();

    auto options = applicationOptions();
    options.fileSizeLimit = 16 * 1024;
    ASSERT_NO_FATAL_FAILURE (startAndQuit ("Could not write the settings file " + settingsFile().getFullPathName(), options));

    // The old file must be whole, not cut off at the limit, so the new text may not be written
    // straight over it.
    EXPECT_EQ (settingsFile().loadFileAsString(), before);
    EXPECT_TRUE (filesBeside (settingsFile()).isEmpty()) << filesBeside (settingsFile()).joinIntoString (", ");
}

TEST_F (StandaloneSettingsTest, ATemporaryFileLeftByAnInterruptedWriteIsRemovedAtTheNextStart)
{
    // What the framework's writer of the settings left when a run was killed while writing.
    ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "filterState", playedState() } }));
    const auto leftover = settingsFile().getSiblingFile ("Velmora_temp5f3a91c2.settings");
    // Cut off inside a value, so it cannot be parsed; the played state found at the end must come
    // from the real settings file.
    ASSERT_TRUE (leftover.replaceWithText ("<PROPERTIES><VALUE name=\"filterState\" val=\"12"));

    ASSERT_NO_FATAL_FAILURE (startAndQuit ("Removed " + leftover.getFullPathName()));
    EXPECT_FALSE (leftover.exists());
    ASSERT_NO_FATAL_FAILURE (expectStoredValues (played));
}

TEST_F (StandaloneSettingsTest, AStoredStateRefusedAtStartIsSetAsideNotLost)
{
    // Well-formed and decodable, but with more elements than any state may have.
    const auto refused = StateBlobs::around (xmlHeader + "<APVTS>" + juce::String::repeatedString ("<X/>", 1025) + "</APVTS>");
    // The 1,025 children and their parent make 1,026 elements. The accepted row with many elements
    // in the stored state test has 1,020, and 1,024 once its four missing parameters are added.
    ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "filterState", refused.toBase64Encoding() } }));

    ASSERT_NO_FATAL_FAILURE (startAndQuit ("was refused because"));

    const auto setAside = settingsFile().getSiblingFile (settingsFile().getFileName() + ".refused-state");
    juce::MemoryBlock kept;
    ASSERT_TRUE (setAside.loadFileAsData (kept)) << filesBeside (settingsFile()).joinIntoString (", ");
    // What is kept is the decoded state, byte for byte, not the Base64 text from the settings.
    EXPECT_TRUE (kept == refused);
    ASSERT_NO_FATAL_FAILURE (expectStoredValues (defaultParameters));
}

TEST_F (StandaloneSettingsTest, ASecondBadSettingsFileIsSetAsideBesideTheFirst)
{
    // The two differ only in the entity's value, so their contents tell which of them was kept.
    const juce::String bad[] = { "<!DOCTYPE a [<!ENTITY e \"1\">]><PROPERTIES/>", "<!DOCTYPE a [<!ENTITY e \"2\">]><PROPERTIES/>" };
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());

    for (const auto& text : bad)
    {
        // On the second pass this replaces the fresh settings stored by the first run. The folder
        // is not emptied between passes, so the first copy is still there when the second is set
        // aside.
        ASSERT_TRUE (settingsFile().replaceWithText (text));
        ASSERT_NO_FATAL_FAILURE (startAndQuit ("was not read because"));
    }

    juce::StringArray setAside;

    for (const auto& file : settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*set-aside*"))
        setAside.add (file.loadFileAsString());

    // A folder lists its files in no fixed order. Sorted with case respected, the texts come in
    // the order of the array above, and the joined comparison also catches a missing or extra
    // copy.
    setAside.sort (false);
    EXPECT_EQ (setAside.joinIntoString (" | "), juce::StringArray (bad, 2).joinIntoString (" | ")) << "an earlier bad settings file was lost";
}

//==============================================================================
TEST_F (StandaloneSettingsTest, ALockThatCannotBeTakenMakesASecondInstanceThatSaysSo)
{
    const struct
    {
        const char* name;
        // Returns false where this user cannot arrange the case. Giving a file away takes root,
        // while root ignores a folder's mode, so at least one of the last two rows is skipped in a
        // run.
        std::function<bool (const juce::File& lock)> make;
    } rows[] = {
        { "the lock path is a folder", [] (const juce::File& lock) { return lock.createDirectory().wasOk(); } },
        { "the lock path is a link",
          [] (const juce::File& lock) { return symlink ((lock.getFullPathName() + ".target").toRawUTF8(), lock.getFullPathName().toRawUTF8()) == 0; } },
        { "the lock file belongs to another user",
          [] (const juce::File& lock)
          { return geteuid() == 0 && lock.replaceWithText ({}) && chown (lock.getFullPathName().toRawUTF8(), 65534, 65534) == 0; } },
        { "the folder cannot be written",
          [] (const juce::File& lock) { return geteuid() != 0 && chmod (lock.getParentDirectory().getFullPathName().toRawUTF8(), 0500) == 0; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto lock = settingsFile().getSiblingFile (settingsFile().getFileName() + ".lock");
        // A folder left at 0500 could not be emptied by an ordinary user. The result is ignored,
        // as the folder may not exist yet on the first pass.
        chmod (settingsFile().getParentDirectory().getFullPathName().toRawUTF8(), 0700);
        ASSERT_TRUE (settingsFile().getParentDirectory().deleteRecursively());
        ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "filterState", playedState() } }));
        // Taken before the lock is tampered with, since the last row closes the folder to writing.
        const auto before = settingsFile().loadFileAsString();

        if (! row.make (lock))
        {
            std::cout << "[ skipped  ] " << row.name << ": cannot be arranged by this user" << std::endl;
            continue;
        }

        ASSERT_NO_FATAL_FAILURE (startApplication());
        EXPECT_TRUE (waitForWindow ("Settings in use").has_value()) << "no notice";
        EXPECT_TRUE (application->readOutput().contains ("cannot be locked")) << application->readOutput();
        ASSERT_NO_FATAL_FAILURE (dismissNotice ("Settings in use"));
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
        EXPECT_EQ (settingsFile().loadFileAsString(), before) << "stored although the lock was not taken";
        // Creating a file through a dangling link makes the file it points to, so a target here
        // would mean that the link was followed.
        EXPECT_FALSE (juce::File (lock.getFullPathName() + ".target").exists()) << "the link's target was created";
    }

    // Gives the write permission back after the last row, so that the folder's contents can be
    // deleted.
    chmod (settingsFile().getParentDirectory().getFullPathName().toRawUTF8(), 0700);
}

TEST_F (StandaloneSettingsTest, TwoHomesWhoseSettingsFolderIsOneShareOneLock)
{
    // The second home's settings folder is a link to the first's: one file, one lock.
    const auto otherHome = workFolder.getChildFile ("other-home");
    ASSERT_TRUE (otherHome.createDirectory());
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    // The two paths differ as text but lead to one folder, so comparing path names would not
    // reveal the shared settings.
    ASSERT_EQ (symlink (settingsFile().getParentDirectory().getFullPathName().toRawUTF8(), otherHome.getChildFile (".config").getFullPathName().toRawUTF8()),
               0);

    ASSERT_NO_FATAL_FAILURE (startApplication());
    const auto centre = layout.editorToScreen (colorKnob.getCentre());
    // Moves the first instance's color away from the value the second one started with; with equal
    // states, an overwrite would go unnoticed.
    ASSERT_TRUE (display->drag (centre, centre - juce::Point<int> (0, 100), 10));
    ASSERT_NO_FATAL_FAILURE (waitForInputToBeHandled());

    auto secondOptions = applicationOptions();
    secondOptions.environment.set ("HOME", otherHome.getFullPathName());
    secondOptions.outputFile = workFolder.getChildFile ("second.log");
    SpawnedProcess second (secondOptions);
    ASSERT_TRUE (second.isStarted()) << second.getError();
    ASSERT_TRUE (waitForOutput (second, "Another Velmora is running")) << second.readOutput();

    // The order matters: the first stores and lets go of the lock, and the second, though now
    // alone, must still store nothing when it quits.
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
    const auto firstState = storedBlob();

    second.sendSignal (SIGINT);
    const auto status = second.waitForExit (30000);
    ASSERT_TRUE (status.has_value() && status->isCleanExit()) << second.readOutput();
    EXPECT_TRUE (second.readOutput().contains ("not stored")) << second.readOutput();
    EXPECT_TRUE (storedBlob() == firstState) << "the second instance overwrote the first one's state";
}

TEST_F (StandaloneSettingsTest, SettingsOnAReadOnlyFileSystemAreReadButNeitherLockedNorStored)
{
    // The settings' folder on a small file system of its own, made read-only once they are in it.
    // Mounting needs the right to (root, as in CI).
    const auto folder = settingsFile().getParentDirectory();
    const auto log = workFolder.getChildFile ("mount.log");
    ASSERT_TRUE (folder.createDirectory());

    if (! runTool ({ "mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", folder.getFullPathName() }, {}, log, 10000).succeeded())
    {
        std::cout << "[ skipped  ] mounting a file system needs the right to" << std::endl;
        return;
    }

    // Declared only once the mount has succeeded, so its destructor unmounts at every later way
    // out, failed assertions included. The -l detaches the folder even while something still uses
    // it.
    struct Unmount
    {
        juce::File folder, log;
        ~Unmount() { runTool ({ "umount", "-l", folder.getFullPathName() }, {}, log, 10000); }
    } unmount { folder, log };

    ASSERT_TRUE (writeSettingsValues (settingsFile(), { { "filterState", playedState() } }));
    // Unlike a folder's mode, a read-only mount stops root as well, and root is who can get this
    // far.
    ASSERT_TRUE (runTool ({ "mount", "-o", "remount,ro", folder.getFullPathName() }, {}, log, 10000).succeeded());

    ASSERT_NO_FATAL_FAILURE (startApplication());
    EXPECT_TRUE (waitForWindow ("Settings in use").has_value()) << "no notice";
    EXPECT_TRUE (application->readOutput().contains ("cannot be locked")) << application->readOutput();
    ASSERT_NO_FATAL_FAILURE (dismissNotice ("Settings in use"));
    // Nothing can be stored here, so the file cannot show what the application read; only the
    // editor can. The check of the stored values after the quit shows that the file still holds
    // them.
    ASSERT_NO_FATAL_FAILURE (expectEditorShows (StateBlobs::withParameters (played), "settings read from a read-only folder"));
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
    ASSERT_NO_FATAL_FAILURE (expectStoredValues (played));
}
