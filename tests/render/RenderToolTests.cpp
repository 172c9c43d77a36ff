/*
 * Runs the render tool inside the test process and checks its exit code, what it prints and what
 * it leaves on disk. The fixture writes the input files into a scratch folder, and its run method
 * hands the tool that folder, two string streams and a stop callback, so a test can read the
 * output and end a run at a chosen poll. Tests of refused or interrupted runs note the state of
 * the folder after preparing it and compare it after the run, which also reveals temporary files
 * left behind. The last test does this with full snapshots, to show which single file a render may
 * replace.
 */
#include "tests/render/RenderFixtures.h"
#include "tests/support/StateBlobs.h"
#include "tests/support/SpecialFiles.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderTool.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>

namespace
{
    /** A folder with a one-second A4 and the other inputs a run may need, and a way to run the tool there. */
    struct ToolRun : ::testing::Test
    {
        ScratchFolder scratch;
        // These hold the text of the latest run only, since run empties them first.
        std::ostringstream out, err;
        // The default lets a run finish. A test may replace it before calling run; the counters
        // such callbacks capture by reference must live until run returns.
        std::function<bool()> stopRequested = [] { return false; };

        void SetUp() override
        {
            // 120 bpm: the note-off at tick 960 is at 1 s.
            scratch.write ("a4.mid", midiFileBytes (0, 480, { { noteOnAt (0, 69), noteOffAt (960, 69) } }));
            // The header announces six bytes of content and the file ends before them. The size is
            // passed because the text contains zero bytes, at which a plain C string would end.
            scratch.write ("corrupt.mid", juce::MemoryBlock ("MThd\0\0\0\6", 8));
            // A file with content that the tool must still refuse. Together with the empty file
            // below and a missing one, it covers three ways to a bad state.
            scratch.write ("not-a-state.bin", StateBlobs::around ("<x/>"));
            scratch.write ("default.state", StateBlobs::withParameters (StateBlobs::storedDefaults()));
            scratch.write ("empty.state", {});
        }

        // Gives the tool's exit code. Relative names in the arguments are looked up in the scratch
        // folder, and the files of earlier runs in the same test remain there.
        int run (juce::StringArray arguments)
        {
            // Without this, a test that runs the tool in a loop would see the text of earlier rows
            // and fail its checks for empty output or a single line.
            out.str ({});
            err.str ({});
            RenderTool::Environment environment { out, err, false, scratch.getFolder(), stopRequested };
            return RenderTool::run (arguments, environment);
        }

        juce::MemoryBlock contents (const juce::String& name) const
        {
            juce::MemoryBlock data;
            // A file that is missing leaves the block empty, so comparing it with a non-empty
            // block fails without a separate check.
            scratch.getChildFile (name).loadFileAsData (data);
            return data;
        }
    };
}

// The length is the time of the last event plus the tail, in samples: (1 + 2) * 48000 = 144000 in
// the first row, 1.5 * 44100 = 66150 in the second. Neither is a multiple of the default
// 512-sample block (144000 / 512 = 281.25), so they also show that the last block is cut to the
// exact length.
TEST_F (ToolRun, RendersTheLastEventPlusTheTail)
{
    const struct
    {
        std::initializer_list<const char*> extra;
        int channels;
        double rate;
        juce::int64 length;
    } rows[] = {
        { {}, 2, 48000.0, 48000 + 96000 },
        { { "--mono", "--rate", "44100", "--tail", "0.5" }, 1, 44100.0, 44100 + 22050 },
        { { "--block", "1000", "--tail", "0" }, 2, 48000.0, 48000 },
    };

    for (const auto& row : rows)
    {
        // The rows share one output name, so the second and third also replace the file of the row
        // before.
        juce::StringArray arguments { "a4.mid", "--out", "out.wav", "--state", "default.state", "--set", "gain=-3" };

        for (const auto* extra : row.extra)
            arguments.add (extra);

        SCOPED_TRACE (arguments.joinIntoString (" "));
        ASSERT_EQ (run (arguments), 0) << err.str();
        EXPECT_TRUE (err.str().empty()) << err.str();
        EXPECT_TRUE (juce::String (out.str()).contains ("out.wav"));

        juce::WavAudioFormat format;
        // release() gives up the stream because the reader takes ownership of it; the final true
        // has it deleted as well if the format cannot open it.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (scratch.getChildFile ("out.wav").createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, row.channels);
        EXPECT_EQ (reader->sampleRate, row.rate);
        EXPECT_EQ (reader->lengthInSamples, row.length);

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        // Looks at the first tenth of a second of the first channel, 4800 samples at 48 kHz. The
        // note starts at tick 0, so silence there would mean that it was lost or came late.
        EXPECT_GT (audio.getMagnitude (0, 0, (int) row.rate / 10), 0.1f);
    }
}

// Quiet drops the report of a successful run. Warnings still appear, as the test of malformed
// events shows.
TEST_F (ToolRun, QuietRunPrintsNothing)
{
    ASSERT_EQ (run ({ "a4.mid", "--out", "out.wav", "--quiet" }), 0);
    EXPECT_TRUE (out.str().empty());
    EXPECT_TRUE (err.str().empty());
    EXPECT_TRUE (scratch.getChildFile ("out.wav").existsAsFile());
}

TEST_F (ToolRun, HelpGoesToStandardOutput)
{
    ASSERT_EQ (run ({ "--help" }), 0);
    EXPECT_TRUE (juce::String (out.str()).startsWith ("Usage: velmora-render"));
    EXPECT_TRUE (err.str().empty());
}

// The version is printed although no input is named, and the --out before it must not lead to a
// file.
TEST_F (ToolRun, VersionGoesToStandardOutput)
{
    ASSERT_EQ (run ({ "--out", "o.wav", "--version" }), 0);
    const juce::String line (out.str());
    EXPECT_TRUE (line.startsWith ("velmora-render ") && line.endsWith ("\n")) << line;
    // Takes what follows the first blank, without the line break at the end, and allows only
    // digits and dots.
    EXPECT_TRUE (line.fromFirstOccurrenceOf (" ", false, false).trim().containsOnly ("0123456789.")) << line;
    EXPECT_TRUE (err.str().empty());
    EXPECT_FALSE (scratch.getChildFile ("o.wav").exists());
}

// Each row runs twice, first with no output file and then over an earlier one, because a failure
// must neither create the file nor damage it.
TEST_F (ToolRun, FailuresReportOneLineAndLeaveTheOutputAlone)
{
    const struct
    {
        const char* name;
        std::initializer_list<const char*> arguments;
        ExitCode code;
    } rows[] = {
        { "usage", { "a4.mid", "--out", "out.wav", "--volume", "11" }, ExitCode::usage },
        { "missing MIDI file", { "missing.mid", "--out", "out.wav" }, ExitCode::midiUnreadable },
        { "corrupt MIDI file", { "corrupt.mid", "--out", "out.wav" }, ExitCode::midiCorrupt },
        { "missing state", { "a4.mid", "--out", "out.wav", "--state", "nowhere.state" }, ExitCode::badState },
        { "refused state", { "a4.mid", "--out", "out.wav", "--state", "not-a-state.bin" }, ExitCode::badState },
        { "empty state", { "a4.mid", "--out", "out.wav", "--state", "empty.state" }, ExitCode::badState },
        { "unknown parameter", { "a4.mid", "--out", "out.wav", "--set", "drive=2" }, ExitCode::unknownParameter },
        { "bad number", { "a4.mid", "--out", "out.wav", "--tail", "forever" }, ExitCode::badNumber },
        { "output is a folder", { "a4.mid", "--out", "folder.wav" }, ExitCode::unwritableOutput },
        { "no such folder", { "a4.mid", "--out", "nowhere/out.wav" }, ExitCode::unwritableOutput },
    };

    // Made before the listing is taken, so it counts as part of the folder's earlier state. The
    // row that names it as output must find a folder there.
    scratch.getFolder().getChildFile ("folder.wav").createDirectory();
    // 19 is the length of the text without its terminating zero.
    const juce::MemoryBlock previous ("the previous render", 19);

    for (const auto targetExisted : { false, true })
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + (targetExisted ? ", over an existing file" : ""));
            // Starts the row from a known state, whatever the previous one left.
            scratch.getChildFile ("out.wav").deleteFile();

            if (targetExisted)
                scratch.write ("out.wav", previous);

            // Taken after the target is prepared, so any difference later comes from the run
            // itself.
            const auto before = scratch.names();
            juce::StringArray arguments;

            for (const auto* argument : row.arguments)
                arguments.add (argument);

            EXPECT_EQ (run (arguments), static_cast<int> (row.code));

            const juce::String message (err.str());
            EXPECT_TRUE (message.startsWith ("velmora-render: ")) << message;
            // The first line break has to be the last character, which means exactly one line. An
            // empty message would satisfy this too (-1 on both sides), but the check of the prefix
            // above rules it out.
            EXPECT_EQ (message.indexOfChar ('\n'), message.length() - 1) << message;
            EXPECT_TRUE (out.str().empty());

            EXPECT_EQ (scratch.names(), before);

            // Equal names say nothing about the content, so an existing target is compared byte by
            // byte as well.
            if (targetExisted)
            {
                EXPECT_EQ (contents ("out.wav"), previous);
            }
        }
    }
}

TEST_F (ToolRun, AnInterruptedRenderLeavesTheOutputAlone)
{
    const juce::MemoryBlock previous ("the previous render", 19);
    scratch.write ("out.wav", previous);
    const auto before = scratch.names();

    // Stop after a few blocks have gone to the temporary file.
    int polls = 0;
    // Answers false five times and true from the sixth poll on.
    stopRequested = [&polls] { return ++polls > 5; };

    // Three seconds at 48 kHz in blocks of 64 samples make 2250 blocks, so much of the render is
    // still to come after a few polls.
    EXPECT_EQ (run ({ "a4.mid", "--out", "out.wav", "--block", "64" }), static_cast<int> (ExitCode::interrupted));
    // Shows that the callback did ask for the stop, and that the run did not end early for another
    // reason.
    EXPECT_GT (polls, 5);
    EXPECT_TRUE (juce::String (err.str()).startsWith ("velmora-render: interrupted"));
    // The temporary file must be gone too, not only the target kept.
    EXPECT_EQ (scratch.names(), before);
    EXPECT_EQ (contents ("out.wav"), previous);
}

TEST_F (ToolRun, ARenderLongerThanTheLimitIsRefusedBeforeAnythingIsWritten)
{
    // a4.mid lasts 1 s, so with the default 2 s tail 3 s. A file of one tick per quarter at
    // 16.8 s a quarter whose note comes 2^28 - 1 ticks in would last 143 years.
    scratch.write ("centuries.mid",
                   juce::MemoryBlock ("MThd\0\0\0\x06\0\0\0\x01\0\x01MTrk\0\0\0\x12"
                                      "\x00\xff\x51\x03\xff\xff\xff"
                                      "\xff\xff\xff\x7f\x90\x3c\x40"
                                      "\x00\xff\x2f\x00",
                                      40));
    const juce::MemoryBlock previous ("the previous render", 19);

    // At 384 kHz, 16.8 s a quarter and one tick a quarter, 6000 delta times of 2^28 - 1 ticks put
    // a controller 2.7e13 s out: past 1e19 samples, more than a length can count.
    juce::MemoryOutputStream eons;
    // 11 bytes: a tempo event of 7 with its delta time, then a controller event of 4. The status
    // byte 0xb0 stays in force for the events that follow. The track is written by hand because
    // its last tick, about 1.6e12, does not fit the int of a TrackEvent.
    eons.write ("\x00\xff\x51\x03\xff\xff\xff\x00\xb0\x07\x64", 11);

    // Each round adds a delta time of four bytes and two data bytes without a status byte, which
    // MIDI files allow while the status stays the same.
    for (int i = 0; i < 6000; ++i)
        eons.write ("\xff\xff\xff\x7f\x07\x64", 6);

    eons.write ("\x00\xff\x2f\x00", 4);
    scratch.write ("eons.mid", joined ({ headerChunk (0, 1, 1), chunk ("MTrk", eons.getMemoryBlock()) }));

    // The 3-second render is refused at a limit of 2.9 and accepted at 3, so the limit itself is
    // allowed. In the third row 1 + 3.25 = 4.25 s exceeds 4.24998 by less than one sample (204000
    // against 203999.04), so the message needs enough digits to show the difference. The fifth
    // asks for 3601 s against 3600. In the last the limit is huge and the count of samples
    // decides.
    const struct
    {
        std::initializer_list<const char*> arguments;
        ExitCode code;
        // The rows that leave this out expect the message to name the option that sets the limit.
        const char* mentions = "--max-length";
    } rows[] = {
        { { "a4.mid", "--max-length", "2.9" }, ExitCode::tooLong },
        { { "a4.mid", "--max-length", "3" }, ExitCode::success },
        { { "a4.mid", "--tail", "3.25", "--max-length", "4.24998" }, ExitCode::tooLong },
        { { "centuries.mid" }, ExitCode::tooLong },
        { { "a4.mid", "--tail", "3600", "--max-length", "3600" }, ExitCode::tooLong },
        { { "eons.mid", "--rate", "384000", "--max-length", "1e300" }, ExitCode::tooLong, "counted in samples" },
    };

    for (const auto& row : rows)
    {
        juce::StringArray arguments { "--out", "out.wav", "--quiet" };

        for (const auto* argument : row.arguments)
            arguments.add (argument);

        SCOPED_TRACE (arguments.joinIntoString (" "));
        // Written again for each row, because the accepted render replaces it.
        scratch.write ("out.wav", previous);
        const auto before = scratch.names();

        EXPECT_EQ (run (arguments), static_cast<int> (row.code));
        // This holds for the accepted row too: its output existed before, so replacing it adds no
        // name.
        EXPECT_EQ (scratch.names(), before);

        if (row.code == ExitCode::tooLong)
        {
            EXPECT_EQ (contents ("out.wav"), previous);
            const juce::String message (err.str());
            EXPECT_TRUE (message.contains (row.mentions)) << message;

            // The length said is longer than the limit said.
            const auto length = message.fromFirstOccurrenceOf ("would last ", false, false).upToFirstOccurrenceOf (" s", false, false);
            // Text that is not found reads as 0, so this also proves that the message states a
            // length.
            EXPECT_GT (length.getDoubleValue(), 0.0) << message;

            // The refusal for too many samples need not quote a limit, so the two numbers are
            // compared only when both are there.
            if (message.contains ("limit of "))
            {
                EXPECT_GT (length.getDoubleValue(), message.fromFirstOccurrenceOf ("limit of ", false, false).getDoubleValue()) << message;
            }
        }
    }
}

// The track has 50000 events so that the reader has to ask more than once whether to stop. They
// are all at tick 0, with notes from 60 to 71.
TEST_F (ToolRun, AStopWhileTheMidiFileIsReadEndsTheRunAsInterrupted)
{
    Track track;

    for (int i = 0; i < 50000; ++i)
        track.push_back (noteOnAt (0, 60 + i % 12));

    scratch.write ("many.mid", midiFileBytes (0, 480, { track }));
    const auto before = scratch.names();
    int polls = 0;
    // The first poll lets the reading begin and the second asks for the stop.
    stopRequested = [&polls] { return ++polls > 1; };

    EXPECT_EQ (run ({ "many.mid", "--out", "out.wav" }), static_cast<int> (ExitCode::interrupted));
    // Exactly two polls: the tool must ask again after the first and must not go on asking once it
    // has been told to stop.
    EXPECT_EQ (polls, 2);
    EXPECT_TRUE (juce::String (err.str()).startsWith ("velmora-render: interrupted")) << err.str();
    EXPECT_EQ (scratch.names(), before);
}

TEST_F (ToolRun, MalformedEventsAreSkippedWithAWarningAndTheRestPlays)
{
    // A tempo event of one byte in the second track: skipped, named by its track and byte (after
    // the header's 14 bytes, the first track's 19, the second's chunk header of 8 and a delta
    // time of 1), and the note after it sounds.
    scratch.write ("tempo.mid",
                   midiFileBytes (1, 480, { { tempoAt (0, 500000) }, { { 0, { 0xff, 0x51, 0x01, 0x07 } }, noteOnAt (0, 69), noteOffAt (960, 69) } }));

    // A skipped event is no failure, so the exit code stays 0. The warning goes to the error
    // stream even with --quiet.
    ASSERT_EQ (run ({ "tempo.mid", "--out", "out.wav", "--quiet" }), 0);
    const juce::String message (err.str());
    // The position counts from 0, so byte 42 is the 0xff with which the bad event begins. The
    // first track's 19 bytes are 8 of chunk header, 7 of tempo event and 4 of end-of-track event,
    // each event with its delta time.
    EXPECT_TRUE (message.startsWith ("velmora-render: warning: MIDI file '" + scratch.getChildFile ("tempo.mid").getFullPathName() + "', track 2, byte 42: "))
        << message;
    EXPECT_TRUE (message.contains ("tempo event whose length is 1 instead of 3")) << message;
    EXPECT_EQ (message.indexOfChar ('\n'), message.length() - 1) << message;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (scratch.getChildFile ("out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // 144000 samples again: the first track's tempo of 500000 microseconds a quarter still holds,
    // so tick 960 remains at 1 s and the default tail of 2 s follows.
    EXPECT_EQ (reader->lengthInSamples, 48000 + 96000);
}

namespace
{
    /** What is at a path, as far as a write could change it. */
    struct Entry
    {
        bool isLink, isFolder;
        juce::String linksTo;
        juce::int64 size;
        juce::Time modified;
        int permissions;

        // Compares each member, and lets two snapshots be compared whole, since std::map compares
        // its entries with this operator.
        bool operator== (const Entry& other) const
        {
            return isLink == other.isLink && isFolder == other.isFolder && linksTo == other.linksTo && size == other.size && modified == other.modified
                && permissions == other.permissions;
        }
    };

    /** Everything in a folder and below it (links not followed), by relative path. */
    std::map<juce::String, Entry> snapshot (const juce::File& folder)
    {
        std::map<juce::String, Entry> entries;

        // A link's size, time and permissions are those of where it leads, which has its own entry.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            entries[f.getRelativePathFrom (folder)] = f.isSymbolicLink()
                ? Entry { true, false, f.getNativeLinkedTarget(), 0, {}, 0 }
                : Entry { false, f.isDirectory(), {}, f.getSize(), f.getLastModificationTime(), SpecialFiles::permissionsOf (f) };

        return entries;
    }

    // Finds out by trying, as a platform may refuse links to some users. The trial link is removed
    // at once, so it does not show up in a snapshot taken later.
    bool canMakeLinks (const juce::File& folder)
    {
        const auto probe = folder.getChildFile ("probe-link");
        const auto made = folder.createSymbolicLink (probe, true);
        probe.deleteFile();
        return made;
    }
}

TEST_F (ToolRun, WhatOutMayWriteOver)
{
    // Each row prepares its own folder `c` and names what --out gets (relative to the scratch
    // folder). A refused render changes nothing anywhere; an accepted one puts the WAV file in
    // place of `written` (its links followed) and changes nothing else, and a replaced file keeps
    // its permissions.
    using Setup = std::function<juce::String (const juce::File& c)>;   // why the platform cannot, or empty
    // The target is stored as given, so a relative one counts from the folder that holds the link,
    // not from the scratch folder. The false keeps an existing file from being replaced.
    const auto link = [] (const juce::File& from, const juce::String& to) { return juce::File::createSymbolicLink (from, to, false); };
    // Returns the empty string that a setup gives when nothing stands in its way, so a row can
    // return the call directly. The permissions come last, because 0444 set earlier would stop the
    // text from being written.
    const auto file = [] (const juce::File& f, int permissions = 0644)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("an earlier take");
        SpecialFiles::setPermissions (f, permissions);
        return juce::String();
    };
    const auto needsLinks = [this] { return canMakeLinks (scratch.getFolder()) ? juce::String() : SpecialFiles::whyLinksMayBeRefused(); };
    const auto needsSpecialFiles = [] { return SpecialFiles::whyNotAvailable(); };
    // The length includes the four characters of ".wav": 241 gives 237 times "n" plus the ending.
    // The names are ASCII, so characters and bytes are the same number.
    const auto longName = [] (int length) { return juce::String::repeatedString ("n", length - 4) + ".wav"; };
    std::optional<SpecialFiles::BoundSocket> socket;   // bound while it lives

    // The rows go from plain files and permissions through odd names and the run's own inputs to
    // links and special files. A setup runs only when its row's turn comes, so the checks for
    // platform support inside it are made then and not while the table is built.
    const struct Row
    {
        const char* name;
        Setup setup;
        juce::String out;
        std::initializer_list<const char*> extra;
        juce::String written;   // empty: refused with exit code 8
    } rows[] = {
        { "nothing there", [] (auto&) { return juce::String(); }, "c/new.wav", {}, "c/new.wav" },
        { "a file", [&] (auto& c) { return file (c.getChildFile ("old.wav")); }, "c/old.wav", {}, "c/old.wav" },
        { "a file only its owner reads", [&] (auto& c) { return file (c.getChildFile ("old.wav"), 0600); }, "c/old.wav", {}, "c/old.wav" },
        { "a write-protected file", [&] (auto& c) { return file (c.getChildFile ("old.wav"), 0444); }, "c/old.wav", {}, {} },
        { "a write-protected file, --force", [&] (auto& c) { return file (c.getChildFile ("old.wav"), 0444); }, "c/old.wav", { "--force" }, "c/old.wav" },
        { "a name of 241 bytes", [] (auto&) { return juce::String(); }, "c/" + longName (241), {}, "c/" + longName (241) },
        { "a name of 255 bytes", [&] (auto& c) { return file (c.getChildFile (longName (255))); }, "c/" + longName (255), {}, "c/" + longName (255) },
        { "a folder",
          [] (auto& c)
          {
              c.getChildFile ("folder.wav").createDirectory();
              return juce::String();
          },
          "c/folder.wav",
          {},
          {} },
        { "a missing folder", [] (auto&) { return juce::String(); }, "c/missing/new.wav", {}, {} },
        { "a trailing slash", [] (auto&) { return juce::String(); }, "c/new.wav/", {}, {} },
        { "a file, with a trailing slash", [&] (auto& c) { return file (c.getChildFile ("old.wav")); }, "c/old.wav/", {}, {} },
        { "the MIDI file being read", [] (auto&) { return juce::String(); }, "a4.mid", {}, {} },
        { "the state file being read", [] (auto&) { return juce::String(); }, "default.state", { "--state", "default.state" }, {} },
        { "a second name of the MIDI file",
          [this] (auto& c) {
              // A hard link is the same file under an unrelated path, so comparing names would not
              // reveal that the output is the MIDI file being read.
              return SpecialFiles::makeHardLink (scratch.getChildFile ("a4.mid"), c.getChildFile ("same.wav")) ? juce::String()
                                                                                                               : juce::String ("no hard links here");
          },
          "c/same.wav",
          {},
          {} },
        { "a link to the MIDI file",
          [&] (auto& c) { return needsLinks().isNotEmpty()                      ? needsLinks()
                              : link (c.getChildFile ("same.wav"), "../a4.mid") ? ""
                                                                                : "no link"; },
          "c/same.wav",
          {},
          {} },
        { "a link to a file",
          [&] (auto& c)
          {
              // The link must survive and the file it leads to must be replaced. A render that put
              // its file in place of the link would change the entry of current.wav and fail the
              // comparison.
              file (c.getChildFile ("takes/take.wav"));
              return needsLinks().isNotEmpty() ? needsLinks() : link (c.getChildFile ("current.wav"), "takes/take.wav") ? "" : "no link";
          },
          "c/current.wav",
          {},
          "c/takes/take.wav" },
        { "a link to nothing yet",
          [&] (auto& c)
          {
              // Only the folder is made, so the link points to a file that does not exist. The
              // render has to create that file and leave the link as it is.
              c.getChildFile ("takes").createDirectory();
              return needsLinks().isNotEmpty() ? needsLinks() : link (c.getChildFile ("next.wav"), "takes/next.wav") ? "" : "no link";
          },
          "c/next.wav",
          {},
          "c/takes/next.wav" },
        { "a link in a linked folder, leading up",
          [&] (auto& c)
          {
              // lnk -> real/sub and real/sub/o.wav -> ../t.wav: the file is real/t.wav, not ./t.wav.
              file (c.getChildFile ("t.wav"));
              // Both candidates exist, so a path resolved wrongly would still find a file to
              // replace. The snapshot then shows a change in c/t.wav.
              file (c.getChildFile ("real/t.wav"));
              c.getChildFile ("real/sub").createDirectory();
              // The support check comes first, so no link is attempted where links are refused;
              // the second link is made only if the first succeeded.
              return needsLinks().isNotEmpty()                                                                        ? needsLinks()
                  : link (c.getChildFile ("lnk"), "real/sub") && link (c.getChildFile ("real/sub/o.wav"), "../t.wav") ? ""
                                                                                                                      : "no link";
          },
          "c/lnk/o.wav",
          {},
          "c/real/t.wav" },
        { "a link to a folder",
          [&] (auto& c)
          {
              // Following the link ends at a folder, which is refused just like a folder named
              // directly.
              c.getChildFile ("folder").createDirectory();
              return needsLinks().isNotEmpty() ? needsLinks() : link (c.getChildFile ("to-folder.wav"), "folder") ? "" : "no link";
          },
          "c/to-folder.wav",
          {},
          {} },
        { "links in a circle",
          [&] (auto& c) {
              // The first link is made before its target exists. Following a.wav to b.wav and back
              // never reaches a file, so the tool must give up and refuse instead of going round
              // for ever.
              return needsLinks().isNotEmpty()                                                           ? needsLinks()
                  : link (c.getChildFile ("a.wav"), "b.wav") && link (c.getChildFile ("b.wav"), "a.wav") ? ""
                                                                                                         : "no link";
          },
          "c/a.wav",
          {},
          {} },
        { "a pipe",
          [&] (auto& c) {
              // Opening a pipe for writing normally waits for a reader, and there is none here.
              // The refusal therefore has to come before such an open, or the test would hang.
              return needsSpecialFiles().isNotEmpty() ? needsSpecialFiles() : SpecialFiles::makePipe (c.getChildFile ("pipe.wav")) ? "" : "no pipe";
          },
          "c/pipe.wav",
          {},
          {} },
        { "a socket",
          [&] (auto& c) {
              // The socket is kept in the variable outside the table, so that it is still bound
              // when the tool runs after this setup has returned.
              return needsSpecialFiles().isNotEmpty() ? needsSpecialFiles() : socket.emplace (c.getChildFile ("socket.wav")).isBound() ? "" : "no socket";
          },
          "c/socket.wav",
          {},
          {} },
        { "a link to a pipe",
          [&] (auto& c)
          {
              // The link itself looks harmless, so the kind of file has to be judged at its far
              // end.
              return needsSpecialFiles().isNotEmpty()                                                              ? needsSpecialFiles()
                  : SpecialFiles::makePipe (c.getChildFile ("pipe")) && link (c.getChildFile ("pipe.wav"), "pipe") ? ""
                                                                                                                   : "no pipe";
          },
          "c/pipe.wav",
          {},
          {} },
        { "a device",
          [] (auto&) { return SpecialFiles::device() == juce::File() ? "no devices among files here" : ""; },
          SpecialFiles::device().getFullPathName(),
          {},
          {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto c = scratch.getChildFile ("c");
        // Lets go of the previous row's socket before the folder that holds its file is deleted.
        socket.reset();
        c.deleteRecursively();
        c.createDirectory();

        // A row the platform cannot prepare is reported and passed over, and the remaining rows
        // still run.
        if (const auto why = row.setup (c); why.isNotEmpty())
        {
            std::cout << "[ skipped  ] " << row.name << ": " << why << std::endl;
            continue;
        }

        juce::StringArray arguments { "a4.mid", "--out", row.out, "--quiet" };

        for (const auto* extra : row.extra)
            arguments.add (extra);

        // Covers the whole scratch folder, not only c, so changes to the MIDI and state files
        // would be noticed. It is taken after the setup, whose own changes must not count.
        const auto before = snapshot (scratch.getFolder());
        const auto code = run (arguments);
        auto after = snapshot (scratch.getFolder());

        if (row.written.isEmpty())
        {
            EXPECT_EQ (code, (int) ExitCode::unwritableOutput) << err.str();
            // Since links are recorded with their targets, this also catches a link that was
            // replaced by a file or led elsewhere.
            EXPECT_TRUE (after == before) << "the folder changed";
            EXPECT_TRUE (juce::String (err.str()).startsWith ("velmora-render: cannot write '")) << err.str();
            continue;
        }

        ASSERT_EQ (code, 0) << err.str();
        const auto written = scratch.getChildFile (row.written);
        juce::MemoryBlock wav;
        ASSERT_TRUE (written.loadFileAsData (wav));
        // The earlier take is 15 bytes of text, so a file that was never replaced fails both
        // conditions.
        EXPECT_TRUE (wav.getSize() > 44 && std::memcmp (wav.getData(), "RIFF", 4) == 0);

        const auto key = written.getRelativePathFrom (scratch.getFolder());

        // A new file has no earlier permissions to compare. For a replaced one they must match,
        // for example 0600, or 0444 with --force.
        if (before.count (key) > 0)
        {
            EXPECT_EQ (after[key].permissions, before.at (key).permissions);
        }

        // The written file is meant to differ in size and time, so it is taken out of both sides.
        // If it did not exist before, the second erase simply finds nothing.
        after.erase (key);
        auto expected = before;
        expected.erase (key);

        // Writing into a folder changes its time: only folders that hold the written file.
        for (auto* entries : { &after, &expected })
            for (auto& [path, entry] : *entries)
                if (entry.isFolder)
                    entry.modified = {};

        // What is left must match exactly: links still lead where they did, other files are
        // untouched and no temporary file remains.
        EXPECT_TRUE (after == expected) << "something else changed";
    }
}
