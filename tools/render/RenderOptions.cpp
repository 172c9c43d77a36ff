/*
 * Turns a command line into a RenderOptions or one RenderError, and writes the help text from the
 * same option definitions. makeParser() builds a CLI11 parser whose callbacks check the values and
 * store them in the RenderOptions they refer to; parse() runs that parser, while usage() just
 * lists its options. A bad value leaves its callback as a thrown Refusal and becomes the returned
 * error in parse(), where CLI11's own errors become usage errors. Help and version travel as
 * exceptions too, which cuts the parsing short.
 */
#include "tools/render/RenderOptions.h"
#include "tools/render/MidiSchedule.h"
#include "state/FileKind.h"
#include "engine/Parameters.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

namespace
{
    /** A refused value, thrown out of an option's callback and through the parser. */
    struct Refusal
    {
        RenderError error;
    };

    // Never returns, so callers can use a value right after the check that guards it. Usage errors
    // alone get the pointer to --help.
    [[noreturn]] void refuse (ExitCode code, const juce::String& message)
    {
        throw Refusal { { code, code == ExitCode::usage ? message + " (see --help)" : message } };
    }

    /** A number read strictly: the whole text (an optional sign, no blanks, no unit), that fits,
        and is finite. */
    template<typename Number>
    std::optional<Number> strictNumber (std::string text)
    {
        // from_chars takes a minus sign but no plus, so one leading plus is dropped. "+5" reads as
        // 5, while "+-5" keeps its plus and is refused below instead of passing as -5.
        if (text.size() > 1 && text[0] == '+' && text[1] != '-')
            text.erase (0, 1);

        Number value {};
        const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);

        // An empty text or one that does not fit sets the error code, and "12s" stops before the
        // end. The double form of from_chars also reads "inf" and "nan", which the last test
        // refuses.
        if (error != std::errc() || end != text.data() + text.size() || ! std::isfinite ((double) value))
            return {};

        return value;
    }

    /** A number option's value, refused unless `fits`; `needs` says what it takes. */
    template<typename Number>
    Number numberFor (const char* option, const std::string& text, const juce::String& needs, std::function<bool (Number)> fits)
    {
        const auto value = strictNumber<Number> (text);

        // The order matters: `fits` sees a value only when there is one, and for a double it never
        // has to deal with nan.
        if (! value.has_value() || ! fits (*value))
            refuse (ExitCode::badNumber, juce::String (option) + " needs " + needs + ", not '" + juce::String (text) + "'");

        return *value;
    }

    // Joins one text per row of the parameter table, in table order, so the list of IDs and the
    // list of ranges in the help follow the table by themselves.
    juce::String describeParameters (const juce::String& separator, std::function<juce::String (const ParameterInfo&)> describe)
    {
        juce::StringArray items;

        for (const auto& row : parameterTable)
            items.add (describe (row));

        return items.joinIntoString (separator);
    }

    /** The options with their help and what each does with its value, in one parser for both
        parse() and usage(). Relative paths are taken from `directory`. */
    std::unique_ptr<CLI::App> makeParser (RenderOptions& o, juce::File directory)
    {
        using O = RenderOptions;
        // The callbacks keep a reference to `o`, so it must outlive every parse with this parser.
        // The parser also outlives this function, so what they need of its locals (ids, path,
        // file, range texts) they capture by copy.
        auto app = std::make_unique<CLI::App>();
        // Called without a name, this removes CLI11's built-in help flag. Otherwise the -h,--help
        // added below would clash with it.
        app->set_help_flag();
        const auto ids = describeParameters (", ", [] (const ParameterInfo& p) { return juce::String (p.id); });
        const auto range = [] (auto low, auto high) { return juce::String (low) + " to " + juce::String (high); };

        // An option with a value (the last one given wins), a flag, and a file name.
        const auto option = [&app] (const char* names, const char* valueName, const juce::String& help, std::function<void (const std::string&)> apply)
        {
            // Just the last value reaches the callback, so in "--rate 5 --rate 48000" the 5 is
            // never checked.
            app->add_option_function<std::string> (names, std::move (apply), help.toStdString())
                ->type_name (valueName)
                ->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
        };
        // trigger_on_parse() runs the callback as soon as the flag is met instead of after the
        // whole line. Help depends on this to stop the parser, and so does the choice between
        // --mono and --stereo, which follows their order on the command line.
        // disable_flag_override() refuses forms such as "--mono=false".
        const auto flag = [&app] (const char* names, const char* help, std::function<void()> apply)
        { app->add_flag_callback (names, std::move (apply), help)->disable_flag_override()->trigger_on_parse(); };
        // A path as given, after the working folder when it is relative: joined, never edited.
        const auto path = [directory] (const char* what, const std::string& text)
        {
            if (text.empty())
                refuse (ExitCode::usage, juce::String (what) + " needs a file name");

            // JUCE is asked about absolute paths only where the separator is a backslash, for
            // drive letters and the like. Elsewhere it would also count a leading '~' as absolute,
            // and here that is a plain character. A relative "a/../b" given in /work becomes
            // "/work/a/../b", with the dots kept.
            const auto absolute =
                text.front() == '/' || (juce::File::getSeparatorChar() == '\\' && juce::File::isAbsolutePath (juce::String::fromUTF8 (text.c_str())));
            return absolute ? text : directory.getFullPathName().toStdString() + std::string (1, (char) juce::File::getSeparatorChar()) + text;
        };
        const auto file = [path] (const char* what, const std::string& text, ExitCode unreadable)
        {
            const auto bytes = path (what, text);

            // Bytes that are not UTF-8 would not survive the conversion to a juce::String, and the
            // resulting File could name something else. The caller chooses the exit code, as a bad
            // MIDI name and a bad state name are reported differently.
            if (! juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size()))
                refuse (unreadable, "cannot open '" + FileKind::printable (bytes) + "': its name is not UTF-8 text, and only such names are read");

            // The usual File constructor tidies the path text, for instance by resolving "..",
            // which goes wrong after a symbolic link. This one takes the path as it is.
            return juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size()));
        };

        // A name without dashes makes a positional argument. usage() leaves it out of the option
        // list and shows it in its first line instead.
        app->add_option_function<std::string> ("input",
                                               [&o, file] (const std::string& text) { o.input = file ("the MIDI file", text, ExitCode::midiUnreadable); });

        option ("-o,--out", "FILE",
                "the WAV file to write (required). It appears only once the render is\n"
                "complete, in the place of the file there, with that file's permission bits.\n"
                "A symbolic link is followed; what is not a regular file, the MIDI or state\n"
                "file being read, and a write-protected file are refused",
                [&o, path] (const std::string& text)
                {
                    // A trailing separator names a folder.
                    if (! text.empty() && (text.back() == '/' || text.back() == juce::File::getSeparatorChar()))
                        refuse (ExitCode::unwritableOutput, "cannot write '" + FileKind::printable (text) + "': it names a folder");

                    // Kept as bytes and not as a juce::File, so the UTF-8 check in `file` does not
                    // apply here. An empty name passes the folder test above and is refused by
                    // path().
                    o.output = path ("--out", text);
                });
        flag ("-f,--force", "write over a write-protected --out file too (it stays write-protected)", [&o] { o.replaceWriteProtected = true; });
        option ("--state", "FILE", "start from a saved state or preset file",
                [&o, file] (const std::string& text) { o.stateFile = file ("--state", text, ExitCode::badState); });

        // A vector option would by default go on taking the arguments that follow it. expected (1)
        // limits each --set to one, so in "--set ID=1 song.mid" the file name is still the input,
        // and TakeAll gathers the values of repeated --set options.
        app->add_option_function<std::vector<std::string>> (
               "--set",
               [&o, ids] (const std::vector<std::string>& assignments)
               {
                   for (const auto& assignment : assignments)
                   {
                       // The first equals sign splits the text, so "ID=1=2" has the value "1=2",
                       // which is then refused as a number. Without an equals sign the ID is the
                       // whole text, and the check below refuses it before `equals + 1` is used.
                       const auto equals = assignment.find ('=');
                       const juce::String id (assignment.substr (0, equals));

                       if (equals == std::string::npos || id.isEmpty())
                           refuse (ExitCode::usage, "--set needs ID=VALUE, not '" + juce::String (assignment) + "'");

                       // The ID is checked before the value, so a wrong ID with a wrong value ends
                       // with the unknown parameter code and not the bad number one.
                       if (findParameter (id.toStdString()) == nullptr)
                           refuse (ExitCode::unknownParameter, "unknown parameter '" + id + "' (known: " + ids + ")");

                       const auto value = strictNumber<double> (assignment.substr (equals + 1));

                       if (! value.has_value())
                           refuse (ExitCode::badNumber,
                                   "the value for parameter '" + id + "' is not a number: '" + juce::String (assignment.substr (equals + 1)) + "'");

                       // Repeated IDs are all kept. ProcessorSetup::apply() sets them in this
                       // order, which is what makes the last one win.
                       o.overrides.push_back ({ id, *value });
                   }
               },
               ("set a parameter, after --state (repeatable; the last one for an ID wins).\n"
                "The value is clamped to the parameter's range and snapped to its grid.\n"
                "IDs: "
                + ids
                + "\n"
                  "ranges: "
                + describeParameters (", ", [&range] (const ParameterInfo& p) { return juce::String (p.id) + " " + range (p.minimum, p.maximum); }))
                   .toStdString())
            ->type_name ("ID=VALUE")
            ->expected (1)
            ->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);

        // The same texts serve the help and the refusals, and they come from the constants that
        // the checks use.
        const auto rates = range (O::minimumRate, O::maximumRate), blocks = range (O::minimumBlock, O::maximumBlock);
        option ("--rate", "HZ", "sample rate, " + rates + " (default 48000)",
                [&o, rates] (const std::string& text)
                {
                    // Read as 64 bits and narrowed only after the range check: 4295015296, which
                    // is 2^32 + 48000, would otherwise shrink to a valid-looking 48000. As a whole
                    // number is read, "48000.0" and "48e3" are refused too.
                    o.sampleRate = (int) numberFor<juce::int64> ("--rate", text, "a whole number from " + rates,
                                                                 [] (auto v) { return v >= O::minimumRate && v <= O::maximumRate; });
                });
        option ("--block", "N", "processing block size, " + blocks + " (default 512)",
                [&o, blocks] (const std::string& text)
                {
                    o.blockSize = (int) numberFor<juce::int64> ("--block", text, "a whole number from " + blocks,
                                                                [] (auto v) { return v >= O::minimumBlock && v <= O::maximumBlock; });
                });
        flag ("--mono", "one output channel", [&o] { o.numChannels = 1; });
        flag ("--stereo", "two output channels (the default)", [&o] { o.numChannels = 2; });
        option ("--tail", "SECONDS", "time rendered after the last MIDI event, " + range (0, O::maximumTailSeconds) + " (default 2)",
                [&o, range] (const std::string& text)
                {
                    // Both ends are allowed, and 0 ends the output at the last event. Being read
                    // as a real number, "1e1" is accepted as 10 seconds.
                    o.tailSeconds = numberFor<double> ("--tail", text, "a number of seconds from " + range (0, O::maximumTailSeconds),
                                                       [] (double s) { return s >= 0.0 && s <= O::maximumTailSeconds; });
                });
        // There is no upper limit here, so a huge value passes. RenderTool::run() makes sure by
        // itself that the length can be counted in samples.
        option ("--max-length", "SECONDS",
                "refuse, before writing anything, a render longer than this, tail included\n"
                "(default "
                    + juce::String (O::defaultMaximumLengthSeconds) + ", that is 24 hours)",
                [&o] (const std::string& text)
                { o.maximumLengthSeconds = numberFor<double> ("--max-length", text, "a number of seconds above 0", [] (double s) { return s > 0.0; }); });
        // Any whole number that fits in 64 bits will do, negative ones included. An absent option
        // leaves the optional empty, which is different from a seed of 0.
        option ("--seed", "N", "make the Age noise repeatable; without it the noise differs from run to run",
                [&o] (const std::string& text) { o.seed = numberFor<juce::int64> ("--seed", text, "a whole number", [] (auto) { return true; }); });
        flag ("-q,--quiet", "no progress bar and no summary line", [&o] { o.quiet = true; });

        // Help wins over everything after it: it stops the parser at once.
        flag ("-h,--help", "show this help and exit", [] { throw CLI::CallForHelp(); });
        // Stops the parser as --help does, so when both are given the first one decides.
        flag ("--version", "show the program's version and exit", [] { throw CLI::CallForVersion(); });
        return app;
    }
}

Expected<RenderOptions> RenderOptions::parse (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    std::vector<std::string> bytes;

    for (const auto& argument : arguments)
        bytes.push_back (argument.toStdString());

    return parse (bytes, workingDirectory);
}

Expected<RenderOptions> RenderOptions::parse (const std::vector<std::string>& arguments, const juce::File& workingDirectory)
{
    RenderOptions options;
    const auto parser = makeParser (options, workingDirectory);
    // CLI11 takes arguments off the back of the vector it is given, so it needs a reversed copy
    // that it may consume.
    std::vector<std::string> lastFirst (arguments.rbegin(), arguments.rend());   // as CLI11 takes them

    try
    {
        // CallForHelp and CallForVersion derive from ParseError, so their handlers must stay ahead
        // of the general one, or a request for help would be reported as a usage error.
        parser->parse (lastFirst);
    }
    catch (const CLI::CallForHelp&)
    {
        // A fresh object, because flags met before --help have already written to `options`.
        RenderOptions help;
        help.showHelp = true;
        return help;
    }
    catch (const CLI::CallForVersion&)
    {
        RenderOptions version;
        version.showVersion = true;
        return version;
    }
    catch (const CLI::ParseError& e)
    {
        return RenderError { ExitCode::usage, juce::String (e.what()) + " (see --help)" };
    }
    catch (const Refusal& refusal)
    {
        // Refusal is no CLI11 error, so it passes through the parser with its own exit code and
        // message intact.
        return refusal.error;
    }

    // Neither is marked as required in the parser, so their absence is found here, after help and
    // version have had their turn. When both are missing, the message is about the MIDI file.
    if (options.input == juce::File() || options.output.empty())
        return RenderError { ExitCode::usage, options.input == juce::File() ? "no MIDI file given (see --help)" : "--out FILE is required (see --help)" };

    return options;
}

juce::String RenderOptions::version()
{
    return juce::String ("velmora-render ") + VELMORA_VERSION;
}

juce::String RenderOptions::usage()
{
    constexpr int descriptionColumn = 24;
    // makeParser() needs an object for its callbacks to refer to. Nothing is parsed here, so it is
    // never written to.
    RenderOptions unused;
    const auto parser = makeParser (unused, {});
    juce::String text;
    text << "Usage: velmora-render [options] --out FILE <input.mid>\n\n"
         << "Renders a standard MIDI file (format 0 or 1; all tracks merged; tempo changes honoured)\n"
         << "through the synth into a 32-bit floating-point WAV file.\n\n"
         << "Options:\n";

    for (const auto* option : parser->get_options ([] (const CLI::Option* o) { return ! o->get_positional(); }))
    {
        const juce::String valueName (option->get_type_name());
        const auto names = "  " + juce::String (option->get_name (false, true)).replace (",", ", ") + (valueName.isEmpty() ? "" : " " + valueName);
        // The names are padded to 23 characters and followed by one space, so the description
        // starts at column 24 and its further lines are indented to match. Names that are too long
        // push their description to the right but still keep that space.
        text << names.paddedRight (' ', descriptionColumn - 1) << " "
             << juce::String (option->get_description()).replace ("\n", "\n" + juce::String::repeatedString (" ", descriptionColumn)) << "\n";
    }

    text << "\n"
         << "The output runs from the start of the MIDI file to its last channel event (note, controller,\n"
         << "...; meta events such as the end of a track do not count), plus the tail. On one tick, each\n"
         << "track's events keep their order, and a note-on waits for the other tracks' note-offs that end\n"
         << "notes from before; a note-on and its note-off on one tick sound as a short note.\n"
         << "A malformed event is skipped with a warning naming its track and byte. MIDI files larger\n"
         << "than " << juce::String (MidiSchedule::maximumFileSize / (1024 * 1024)) << " MB are refused.\n"
         << "A progress bar appears on stderr when stderr is a terminal and the render takes over a second.\n"
         << "Ctrl-C, a closed terminal or kill (SIGINT, SIGHUP, SIGQUIT, SIGTERM) ends the render instead:\n"
         << "no file is left behind and an existing one keeps its content; a second one ends the program\n"
         << "at once. A signal ignored or handled when the program started is left so. A failing write\n"
         << "(a full disk, a file size limit) is reported as such. File names are used byte for byte and\n"
         << "resolved by the system: '..' after a link is where the link leads, '~' is a plain character.\n\n"
         << "Exit codes:\n";

    for (const auto& row : exitCodeMeanings)
        text << "  " << juce::String (static_cast<int> (row.code)).paddedRight (' ', 4) << " " << row.meaning << "\n";

    return text;
}
