/*
 * Checks how a command line becomes a set of render options, or one error with an exit code and a
 * message, without rendering anything. Most tests pass plain arguments through the local parse
 * helper, which adds a fixed working folder; tests that need other bytes or a list they can print
 * call RenderOptions::parse themselves. Expected paths come from the local joined helper, which
 * only concatenates, so it can show whether the parser edited a path. Defaults, limits and exit
 * codes are written out as literals here, so changing them in the parser means changing these
 * tables and the usage test with them.
 */
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

namespace
{
    // An absolute folder makes the results independent of where the tests are started. It need not
    // exist: the tests expect parsing to succeed for files that nobody has created.
    const juce::File workingDirectory ("/work/here");

    /** What the options make of a path given as `given`: itself when absolute, else the working
        folder's path (on Windows with its drive), the platform's separator and the path as given. */
    std::string joined (const std::string& given)
    {
        // front() needs a non-empty string, which the callers here always pass.
        if (given.front() == '/')
            return given;

        // Concatenated by hand because getChildFile drops a leading "./" and would hide the very
        // edits the path test looks for. On POSIX "./a/./b.wav" gives "/work/here/./a/./b.wav".
        return workingDirectory.getFullPathName().toStdString() + std::string (1, (char) juce::File::getSeparatorChar()) + given;
    }

    // Meant for ASCII arguments, which is what juce::String expects of a const char*. Names in
    // other encodings go to the overload that takes std::string instead.
    Expected<RenderOptions> parse (std::initializer_list<const char*> arguments)
    {
        juce::StringArray list;

        for (const auto* argument : arguments)
            list.add (argument);

        return RenderOptions::parse (list, workingDirectory);
    }
}

// The optional members tell "not given" from a given value, so an absent seed is not the same as a
// seed of 0. The length limit of 86400 seconds is one day, 24 * 3600.
TEST (RenderOptions, DefaultsWithOnlyTheInputAndOutput)
{
    const auto result = parse ({ "song.mid", "--out", "song.wav" });
    ASSERT_TRUE (result.hasValue());
    // This refers into result, so result has to stay a named local for as long as o is used.
    const auto& o = result.value();

    EXPECT_EQ (o.input, workingDirectory.getChildFile ("song.mid"));
    // The output is compared as a byte string and not as a juce::File, since its name may hold
    // bytes that are not UTF-8.
    EXPECT_EQ (o.output, joined ("song.wav"));
    EXPECT_FALSE (o.stateFile.has_value());
    EXPECT_TRUE (o.overrides.empty());
    EXPECT_EQ (o.sampleRate, 48000);
    EXPECT_EQ (o.blockSize, 512);
    EXPECT_EQ (o.numChannels, 2);
    EXPECT_DOUBLE_EQ (o.tailSeconds, 2.0);
    EXPECT_DOUBLE_EQ (o.maximumLengthSeconds, 86400.0);
    EXPECT_FALSE (o.seed.has_value());
    EXPECT_FALSE (o.replaceWriteProtected);
    EXPECT_FALSE (o.quiet);
    EXPECT_FALSE (o.showHelp);
}

// Both spellings must give the same options, so one set of expectations serves the two passes. The
// second list also covers the short forms -o, -f and -q.
TEST (RenderOptions, EveryOptionInBothSpellings)
{
    for (const auto inlineValues : { false, true })
    {
        SCOPED_TRACE (inlineValues ? "--name=value" : "--name value");
        // "--set=gain=-6" has to be split at its first "=" for the option, leaving "gain=-6" to be
        // split again for the parameter. In the separate spelling "-42" follows "--seed" and must
        // be taken as its value although it starts with a dash.
        const auto result = inlineValues
            ? parse ({ "--out=/abs/out.wav", "--state=preset.vst", "--set=gain=-6", "--rate=44100", "--block=64", "--mono", "--tail=0.5", "--max-length=60.5",
                       "--seed=-42", "--force", "--quiet", "in.mid" })
            : parse ({ "-o",     "/abs/out.wav", "--state", "preset.vst",   "--set", "gain=-6", "--rate", "44100", "--block", "64",
                       "--mono", "--tail",       "0.5",     "--max-length", "60.5",  "--seed",  "-42",    "-f",    "-q",      "in.mid" });
        ASSERT_TRUE (result.hasValue()) << result.error().message;
        const auto& o = result.value();

        EXPECT_EQ (o.output, "/abs/out.wav");
        ASSERT_TRUE (o.stateFile.has_value());
        EXPECT_EQ (*o.stateFile, workingDirectory.getChildFile ("preset.vst"));
        // An ASSERT, because the next lines index the first element and must not run on an empty
        // list.
        ASSERT_EQ (o.overrides.size(), 1u);
        EXPECT_EQ (o.overrides[0].parameterId, "gain");
        EXPECT_DOUBLE_EQ (o.overrides[0].value, -6.0);
        EXPECT_EQ (o.sampleRate, 44100);
        EXPECT_EQ (o.blockSize, 64);
        EXPECT_EQ (o.numChannels, 1);
        EXPECT_DOUBLE_EQ (o.tailSeconds, 0.5);
        EXPECT_DOUBLE_EQ (o.maximumLengthSeconds, 60.5);
        ASSERT_TRUE (o.seed.has_value());
        EXPECT_EQ (*o.seed, -42);
        EXPECT_TRUE (o.replaceWriteProtected);
        EXPECT_TRUE (o.quiet);
        EXPECT_EQ (o.input, workingDirectory.getChildFile ("in.mid"));
    }
}

// A repeated id neither replaces its earlier entry nor is merged with it. Whoever applies the list
// from front to back therefore ends with time at 0.25, the value of 2.5e-1.
TEST (RenderOptions, RepeatedSetsAreKeptInOrder)
{
    const auto result = parse ({ "in.mid", "--out", "o.wav", "--set", "time=0.5", "--set", "color=3", "--set", "time=2.5e-1" });
    ASSERT_TRUE (result.hasValue());
    const auto& overrides = result.value().overrides;

    ASSERT_EQ (overrides.size(), 3u);
    EXPECT_EQ (overrides[0].parameterId, "time");
    EXPECT_DOUBLE_EQ (overrides[0].value, 0.5);
    EXPECT_EQ (overrides[1].parameterId, "color");
    EXPECT_DOUBLE_EQ (overrides[1].value, 3.0);
    EXPECT_EQ (overrides[2].parameterId, "time");
    EXPECT_DOUBLE_EQ (overrides[2].value, 0.25);
}

// Both orders are tried, so a parser that prefers one flag wherever it stands would fail one of
// the two lines.
TEST (RenderOptions, LaterChannelChoiceWins)
{
    EXPECT_EQ (parse ({ "in.mid", "--out", "o.wav", "--mono", "--stereo" }).value().numChannels, 2);
    EXPECT_EQ (parse ({ "in.mid", "--out", "o.wav", "--stereo", "--mono" }).value().numChannels, 1);
}

// The limits themselves belong to the ranges: 8000 to 384000 for the rate, 1 to 8192 for the block
// and 0 to 3600 for the tail. Their refused neighbours, such as 7999 and 8193, are in the error
// table below.
TEST (RenderOptions, RangeLimitsAreAccepted)
{
    struct Row
    {
        // The list does not own its elements. They live as long as the rows array, so a Row must
        // not be copied to outlive it.
        std::initializer_list<const char*> extra;
        int rate;
        int block;
        double tail;
    };
    // The last row leaves out --block and so expects the default of 512. It also shows that a
    // leading plus sign and an exponent are accepted.
    const Row rows[] = {
        { { "--rate", "8000", "--block", "1", "--tail", "0" }, 8000, 1, 0.0 },
        { { "--rate", "384000", "--block", "8192", "--tail", "3600" }, 384000, 8192, 3600.0 },
        { { "--rate", "+44100", "--tail", "1e-3" }, 44100, 512, 0.001 },
    };

    for (const auto& row : rows)
    {
        juce::StringArray arguments { "in.mid", "--out", "o.wav" };

        for (const auto* extra : row.extra)
            arguments.add (extra);

        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = RenderOptions::parse (arguments, workingDirectory);
        ASSERT_TRUE (result.hasValue()) << result.error().message;
        EXPECT_EQ (result.value().sampleRate, row.rate);
        EXPECT_EQ (result.value().blockSize, row.block);
        EXPECT_DOUBLE_EQ (result.value().tailSeconds, row.tail);
    }
}

// Help makes parsing succeed where it would otherwise fail: the first list has neither input nor
// output, the second goes on with an unknown option and the third with two inputs. Only the help
// flag is checked, as the other members mean nothing then.
TEST (RenderOptions, HelpWinsOverWhatFollows)
{
    for (const auto& arguments :
         { juce::StringArray { "--help" }, juce::StringArray { "-h", "--bogus" }, juce::StringArray { "--out", "o.wav", "--help", "in.mid", "extra.mid" } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = RenderOptions::parse (arguments, workingDirectory);
        ASSERT_TRUE (result.hasValue());
        EXPECT_TRUE (result.value().showHelp);
    }
}

TEST (RenderOptions, PathsAreJoinedToTheWorkingFolderAndNeverEdited)
{
    // ".." is the file system's to resolve (after a link it is not the folder before), and a
    // quoted "~" is a plain character, as in a shell.
    std::vector<std::string> paths { "lnk/../take.wav", "./a/./b.wav", "~draft.wav", "~root/x.wav" };

    // An absolute path as POSIX writes it; Windows' command line takes "/x" for an option.
    if (juce::File::getSeparatorChar() == '/')
        paths.push_back ("/abs/../x.wav");

    for (const auto& given : paths)
    {
        SCOPED_TRACE (given);
        const auto path = joined (given);
        // The same text goes in as input, output and state file, so the three have to follow one
        // rule for joining.
        const auto result = parse ({ given.c_str(), "--out", given.c_str(), "--state", given.c_str() });
        ASSERT_TRUE (result.hasValue()) << result.error().message;
        EXPECT_EQ (result.value().output, path);
        EXPECT_EQ (result.value().input.getFullPathName(), juce::String (path));
        EXPECT_EQ (result.value().stateFile->getFullPathName(), juce::String (path));
    }

    // An input must be named in UTF-8 to be opened; the output may have any name.
    const std::string latin1 ("caf\xe9.mid");
    // In UTF-8 the byte 0xe9 opens a sequence of three, and the "." after it cannot continue one,
    // so this name is invalid. The output must still come back byte for byte.
    const auto output = RenderOptions::parse (std::vector<std::string> { "in.mid", "--out", latin1 }, workingDirectory);
    ASSERT_TRUE (output.hasValue());
    EXPECT_EQ (output.value().output, joined (latin1));

    // The exit code depends on which file has the bad name: the input reports an unreadable MIDI
    // file, --state a bad state.
    for (const auto& [arguments, code] : { std::pair { std::vector<std::string> { latin1, "--out", "o.wav" }, ExitCode::midiUnreadable },
                                           std::pair { std::vector<std::string> { "in.mid", "--out", "o.wav", "--state", latin1 }, ExitCode::badState } })
    {
        const auto result = RenderOptions::parse (arguments, workingDirectory);
        ASSERT_FALSE (result.hasValue());
        EXPECT_EQ (result.error().code, code);
        // The doubled backslash is one in the message, which shows the bad byte as the four
        // characters \xe9 and so remains printable text.
        EXPECT_TRUE (result.error().message.contains ("caf\\xe9.mid")) << result.error().message;
        EXPECT_TRUE (result.error().message.contains ("not UTF-8")) << result.error().message;
    }
}

// After a bare "--" an argument that starts with dashes is taken as the input, while the options
// before it still count.
TEST (RenderOptions, DoubleDashEndsTheOptions)
{
    const auto result = parse ({ "--out", "o.wav", "--", "--odd-name.mid" });
    ASSERT_TRUE (result.hasValue());
    EXPECT_EQ (result.value().input, workingDirectory.getChildFile ("--odd-name.mid"));
}

TEST (RenderOptions, EachErrorHasItsExitCodeAndNamesTheCulprit)
{
    struct Row
    {
        const char* name;
        std::initializer_list<const char*> arguments;
        ExitCode code;
        // A piece of text the message has to contain: the refused argument or a part of it, the
        // option's name, or "MIDI" when the input is missing.
        const char* mentions;
    };

    // Numbers one step outside a range (7999, 384001, 8193, 3601) pin the limits from the other
    // side. "-512" after --block must be read as its value, giving a bad number and not an unknown
    // option. The words nan and inf are refused although common number parsers accept them, and
    // the last seed, about 1e20, exceeds the 64-bit maximum of about 9.2e18.
    const Row rows[] = {
        { "nothing at all", {}, ExitCode::usage, "MIDI" },
        { "no --out", { "in.mid" }, ExitCode::usage, "--out" },
        { "no input", { "--out", "o.wav" }, ExitCode::usage, "MIDI" },
        { "two inputs", { "a.mid", "b.mid", "--out", "o.wav" }, ExitCode::usage, "b.mid" },
        { "unknown option", { "in.mid", "--out", "o.wav", "--loud" }, ExitCode::usage, "--loud" },
        { "unknown short option", { "in.mid", "--out", "o.wav", "-x" }, ExitCode::usage, "-x" },
        { "option without value", { "in.mid", "--out", "o.wav", "--rate" }, ExitCode::usage, "--rate" },
        { "empty --out", { "in.mid", "--out", "" }, ExitCode::usage, "--out" },
        { "flag given a value", { "in.mid", "--out", "o.wav", "--mono=yes" }, ExitCode::usage, "mono" },
        { "--set without =", { "in.mid", "--out", "o.wav", "--set", "gain" }, ExitCode::usage, "gain" },
        { "--set without id", { "in.mid", "--out", "o.wav", "--set", "=3" }, ExitCode::usage, "=3" },
        { "unknown parameter", { "in.mid", "--out", "o.wav", "--set", "volume=3" }, ExitCode::unknownParameter, "volume" },
        { "parameter id's case", { "in.mid", "--out", "o.wav", "--set", "Gain=3" }, ExitCode::unknownParameter, "Gain" },
        { "--set word", { "in.mid", "--out", "o.wav", "--set", "gain=loud" }, ExitCode::badNumber, "loud" },
        { "--set empty value", { "in.mid", "--out", "o.wav", "--set", "gain=" }, ExitCode::badNumber, "gain" },
        { "--set trailing junk", { "in.mid", "--out", "o.wav", "--set", "gain=3dB" }, ExitCode::badNumber, "3dB" },
        { "--set not a number", { "in.mid", "--out", "o.wav", "--set", "gain=nan" }, ExitCode::badNumber, "nan" },
        { "--set infinite", { "in.mid", "--out", "o.wav", "--set", "gain=inf" }, ExitCode::badNumber, "inf" },
        { "--set two signs", { "in.mid", "--out", "o.wav", "--set", "gain=+-6" }, ExitCode::badNumber, "+-6" },
        { "--rate with unit", { "in.mid", "--out", "o.wav", "--rate", "44.1k" }, ExitCode::badNumber, "44.1k" },
        { "--rate fractional", { "in.mid", "--out", "o.wav", "--rate", "44100.5" }, ExitCode::badNumber, "44100.5" },
        { "--rate leading blank", { "in.mid", "--out", "o.wav", "--rate", " 48000" }, ExitCode::badNumber, "--rate" },
        { "--rate too low", { "in.mid", "--out", "o.wav", "--rate", "7999" }, ExitCode::badNumber, "7999" },
        { "--rate too high", { "in.mid", "--out", "o.wav", "--rate", "384001" }, ExitCode::badNumber, "384001" },
        { "--block zero", { "in.mid", "--out", "o.wav", "--block", "0" }, ExitCode::badNumber, "--block" },
        { "--block negative", { "in.mid", "--out", "o.wav", "--block", "-512" }, ExitCode::badNumber, "-512" },
        { "--block too big", { "in.mid", "--out", "o.wav", "--block", "8193" }, ExitCode::badNumber, "8193" },
        { "--tail negative", { "in.mid", "--out", "o.wav", "--tail", "-1" }, ExitCode::badNumber, "-1" },
        { "--tail too long", { "in.mid", "--out", "o.wav", "--tail", "3601" }, ExitCode::badNumber, "3601" },
        { "--tail word", { "in.mid", "--out", "o.wav", "--tail", "long" }, ExitCode::badNumber, "long" },
        { "--max-length zero", { "in.mid", "--out", "o.wav", "--max-length", "0" }, ExitCode::badNumber, "--max-length" },
        { "--max-length negative", { "in.mid", "--out", "o.wav", "--max-length", "-5" }, ExitCode::badNumber, "-5" },
        { "--max-length infinite", { "in.mid", "--out", "o.wav", "--max-length", "inf" }, ExitCode::badNumber, "inf" },
        { "--max-length word", { "in.mid", "--out", "o.wav", "--max-length", "day" }, ExitCode::badNumber, "day" },
        { "--seed fractional", { "in.mid", "--out", "o.wav", "--seed", "1.5" }, ExitCode::badNumber, "1.5" },
        { "--seed beyond 64 bits", { "in.mid", "--out", "o.wav", "--seed", "99999999999999999999" }, ExitCode::badNumber, "9999" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = parse (row.arguments);
        ASSERT_FALSE (result.hasValue());
        EXPECT_EQ (result.error().code, row.code);
        EXPECT_TRUE (result.error().message.contains (row.mentions)) << result.error().message;
        // The tool reports a failure as a single line, so a message must not bring a line break of
        // its own.
        EXPECT_FALSE (result.error().message.containsChar ('\n'));
    }
}

// Searches the help text for literal pieces, so a new option, parameter or exit code has to be
// added here by hand. A code must follow a line break and two blanks and be followed by a blank,
// which keeps 1 from being found inside 130.
TEST (RenderOptions, UsageDocumentsEveryOptionParameterAndExitCode)
{
    const auto text = RenderOptions::usage();

    for (const auto* option : { "--out", "--state", "--set", "--rate", "--block", "--mono", "--stereo", "--tail", "--max-length", "--seed", "--force", "--help",
                                "--version", "--quiet", "32-bit floating-point", "gain, time, color, space, age", "gain -70 to 12", "age 0.01 to 1" })
        EXPECT_TRUE (text.contains (option)) << option;

    // Every code the program can return, internal errors and signals included.
    for (const auto code : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 130 })
        EXPECT_TRUE (text.contains ("\n  " + juce::String (code) + " ")) << code;

    EXPECT_TRUE (text.contains ("internal error"));
    EXPECT_TRUE (text.contains ("interrupted by a signal"));
}
