#include "RenderFixtures.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderTool.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{
    /** A folder with a one-second A4 and the other inputs a run may need, and a way to run the tool there. */
    struct ToolRun : ::testing::Test
    {
        ScratchFolder scratch;
        std::ostringstream out, err;
        std::function<bool()> stopRequested = [] { return false; };

        void SetUp() override
        {
            // 120 bpm: the note-off at tick 960 is at 1 s.
            scratch.write ("a4.mid", midiFileBytes (0, 480, { { noteOnAt (0, 69), noteOffAt (960, 69) } }));
            scratch.write ("corrupt.mid", juce::MemoryBlock ("MThd\0\0\0\6", 8));
            scratch.write ("not-a-state.bin", juce::MemoryBlock ("VC2!\x05\0\0\0<x/>\0", 14));

            VelmoraAudioProcessor processor;
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            scratch.write ("default.state", state);
        }

        int run (juce::StringArray arguments)
        {
            out.str ({});
            err.str ({});
            RenderTool::Environment environment { out, err, false, scratch.folder(), stopRequested };
            return RenderTool::run (arguments, environment);
        }

        juce::MemoryBlock contents (const juce::String& name) const
        {
            juce::MemoryBlock data;
            scratch.file (name).loadFileAsData (data);
            return data;
        }
    };
}

TEST_F (ToolRun, RendersTheLastEventPlusTheTail)
{
    const struct { std::initializer_list<const char*> extra; int channels; double rate; juce::int64 length; } rows[] = {
        { {},                                                  2, 48000.0, 48000 + 96000 },
        { { "--mono", "--rate", "44100", "--tail", "0.5" },    1, 44100.0, 44100 + 22050 },
        { { "--block", "1000", "--tail", "0" },                2, 48000.0, 48000 },
    };

    for (const auto& row : rows)
    {
        juce::StringArray arguments { "a4.mid", "--out", "out.wav", "--state", "default.state", "--set", "gain=-3" };

        for (const auto* extra : row.extra)
            arguments.add (extra);

        SCOPED_TRACE (arguments.joinIntoString (" "));
        ASSERT_EQ (run (arguments), 0) << err.str();
        EXPECT_TRUE (err.str().empty()) << err.str();
        EXPECT_TRUE (juce::String (out.str()).contains ("out.wav"));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (scratch.file ("out.wav").createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, row.channels);
        EXPECT_EQ (reader->sampleRate, row.rate);
        EXPECT_EQ (reader->lengthInSamples, row.length);

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        EXPECT_GT (audio.getMagnitude (0, 0, (int) row.rate / 10), 0.1f);
    }
}

TEST_F (ToolRun, QuietRunPrintsNothing)
{
    ASSERT_EQ (run ({ "a4.mid", "--out", "out.wav", "--quiet" }), 0);
    EXPECT_TRUE (out.str().empty());
    EXPECT_TRUE (err.str().empty());
    EXPECT_TRUE (scratch.file ("out.wav").existsAsFile());
}

TEST_F (ToolRun, HelpGoesToStandardOutput)
{
    ASSERT_EQ (run ({ "--help" }), 0);
    EXPECT_TRUE (juce::String (out.str()).startsWith ("Usage: velmora-render"));
    EXPECT_TRUE (err.str().empty());
}

TEST_F (ToolRun, FailuresReportOneLineAndLeaveTheOutputAlone)
{
    const struct { const char* name; std::initializer_list<const char*> arguments; ExitCode code; } rows[] = {
        { "usage",              { "a4.mid", "--out", "out.wav", "--volume", "11" },              ExitCode::usage },
        { "missing MIDI file",  { "missing.mid", "--out", "out.wav" },                           ExitCode::midiUnreadable },
        { "corrupt MIDI file",  { "corrupt.mid", "--out", "out.wav" },                           ExitCode::midiCorrupt },
        { "missing state",      { "a4.mid", "--out", "out.wav", "--state", "nowhere.state" },    ExitCode::badState },
        { "refused state",      { "a4.mid", "--out", "out.wav", "--state", "not-a-state.bin" },  ExitCode::badState },
        { "unknown parameter",  { "a4.mid", "--out", "out.wav", "--set", "drive=2" },            ExitCode::unknownParameter },
        { "bad number",         { "a4.mid", "--out", "out.wav", "--tail", "forever" },           ExitCode::badNumber },
        { "output is a folder", { "a4.mid", "--out", "folder.wav" },                             ExitCode::unwritableOutput },
        { "no such folder",     { "a4.mid", "--out", "nowhere/out.wav" },                        ExitCode::unwritableOutput },
    };

    scratch.folder().getChildFile ("folder.wav").createDirectory();
    const juce::MemoryBlock previous ("the previous render", 19);

    for (const auto targetExisted : { false, true })
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + (targetExisted ? ", over an existing file" : ""));
            scratch.file ("out.wav").deleteFile();

            if (targetExisted)
                scratch.write ("out.wav", previous);

            const auto before = scratch.names();
            juce::StringArray arguments;

            for (const auto* argument : row.arguments)
                arguments.add (argument);

            EXPECT_EQ (run (arguments), static_cast<int> (row.code));

            const juce::String message (err.str());
            EXPECT_TRUE (message.startsWith ("velmora-render: ")) << message;
            EXPECT_EQ (message.indexOfChar ('\n'), message.length() - 1) << message;
            EXPECT_TRUE (out.str().empty());

            EXPECT_EQ (scratch.names(), before);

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
    stopRequested = [&polls] { return ++polls > 5; };

    EXPECT_EQ (run ({ "a4.mid", "--out", "out.wav", "--block", "64" }), static_cast<int> (ExitCode::interrupted));
    EXPECT_GT (polls, 5);
    EXPECT_TRUE (juce::String (err.str()).startsWith ("velmora-render: interrupted"));
    EXPECT_EQ (scratch.names(), before);
    EXPECT_EQ (contents ("out.wav"), previous);
}

TEST_F (ToolRun, ARenderLongerThanTheLimitIsRefusedBeforeAnythingIsWritten)
{
    // a4.mid lasts 1 s, so with the default 2 s tail 3 s. A file of one tick per quarter at
    // 16.8 s a quarter whose note comes 2^28 - 1 ticks in would last 143 years.
    scratch.write ("centuries.mid", juce::MemoryBlock ("MThd\0\0\0\x06\0\0\0\x01\0\x01MTrk\0\0\0\x12"
                                                       "\x00\xff\x51\x03\xff\xff\xff" "\xff\xff\xff\x7f\x90\x3c\x40" "\x00\xff\x2f\x00", 40));
    const juce::MemoryBlock previous ("the previous render", 19);

    const struct { std::initializer_list<const char*> arguments; ExitCode code; } rows[] = {
        { { "a4.mid", "--max-length", "2.9" },   ExitCode::tooLong },
        { { "a4.mid", "--max-length", "3" },     ExitCode::success },
        { { "centuries.mid" },                   ExitCode::tooLong },
        { { "a4.mid", "--tail", "3600", "--max-length", "3600" }, ExitCode::tooLong },
    };

    for (const auto& row : rows)
    {
        juce::StringArray arguments { "--out", "out.wav", "--quiet" };

        for (const auto* argument : row.arguments)
            arguments.add (argument);

        SCOPED_TRACE (arguments.joinIntoString (" "));
        scratch.write ("out.wav", previous);
        const auto before = scratch.names();

        EXPECT_EQ (run (arguments), static_cast<int> (row.code));
        EXPECT_EQ (scratch.names(), before);

        if (row.code == ExitCode::tooLong)
        {
            EXPECT_EQ (contents ("out.wav"), previous);
            EXPECT_TRUE (juce::String (err.str()).contains ("--max-length")) << err.str();
        }
    }
}

TEST_F (ToolRun, AStopWhileTheMidiFileIsReadEndsTheRunAsInterrupted)
{
    Track track;

    for (int i = 0; i < 50000; ++i)
        track.push_back (noteOnAt (0, 60 + i % 12));

    scratch.write ("many.mid", midiFileBytes (0, 480, { track }));
    const auto before = scratch.names();
    int polls = 0;
    stopRequested = [&polls] { return ++polls > 1; };

    EXPECT_EQ (run ({ "many.mid", "--out", "out.wav" }), static_cast<int> (ExitCode::interrupted));
    EXPECT_EQ (polls, 2);
    EXPECT_TRUE (juce::String (err.str()).startsWith ("velmora-render: interrupted")) << err.str();
    EXPECT_EQ (scratch.names(), before);
}
