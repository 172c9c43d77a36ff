#include "RenderOptions.h"
#include "NumberText.h"
#include "engine/Parameters.h"

namespace
{
    using Result = std::optional<RenderError>;

    RenderError usageError (const juce::String& message)
    {
        return { ExitCode::usage, message + " (see --help)" };
    }

    RenderError numberError (const juce::String& message)
    {
        return { ExitCode::badNumber, message };
    }

    juce::StringArray knownIds()
    {
        juce::StringArray ids;

        for (const auto& row : parameterTable)
            ids.add (row.id);

        return ids;
    }

    Result readWholeNumber (const juce::String& name, const juce::String& text, int minimum, int maximum, int& destination)
    {
        const auto value = NumberText::parseInteger (text);

        if (! value.has_value() || *value < minimum || *value > maximum)
            return numberError (name + " needs a whole number from " + juce::String (minimum) + " to "
                                + juce::String (maximum) + ", not '" + text + "'");

        destination = static_cast<int> (*value);
        return {};
    }

    Result readSeconds (const juce::String& name, const juce::String& text, const juce::String& range,
                        bool (*inRange) (double), double& destination)
    {
        const auto value = NumberText::parseReal (text);

        if (! value.has_value() || ! inRange (*value))
            return numberError (name + " needs a number of seconds " + range + ", not '" + text + "'");

        destination = *value;
        return {};
    }

    Result readFile (const juce::String& name, const juce::String& text, const juce::File& workingDirectory, juce::File& destination)
    {
        if (text.isEmpty())
            return usageError (name + " needs a file name");

        destination = workingDirectory.getChildFile (text);
        return {};
    }

    Result readSet (const juce::String& name, const juce::String& assignment, RenderOptions& options)
    {
        const auto id = assignment.upToFirstOccurrenceOf ("=", false, false);
        const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);

        if (! assignment.containsChar ('=') || id.isEmpty())
            return usageError (name + " needs ID=VALUE, not '" + assignment + "'");

        if (findParameter (id.toStdString()) == nullptr)
            return RenderError { ExitCode::unknownParameter,
                                 "unknown parameter '" + id + "' (known: " + knownIds().joinIntoString (", ") + ")" };

        const auto value = NumberText::parseReal (text);

        if (! value.has_value())
            return numberError ("the value for parameter '" + id + "' is not a number: '" + text + "'");

        options.overrides.push_back ({ id, *value });
        return {};
    }

    juce::String parameterRanges()
    {
        juce::StringArray ranges;

        for (const auto& row : parameterTable)
            ranges.add (juce::String (row.id) + " " + juce::String (row.minimum) + " to " + juce::String (row.maximum));

        return ranges.joinIntoString (", ");
    }

    /** One option: its spellings, the name of its value (none for a flag), its description in
        --help, and what it does with its value, given the spelling it was called by. */
    struct Option
    {
        juce::StringArray names;
        juce::String valueName;
        juce::String help;
        std::function<Result (RenderOptions&, const juce::String& name, const juce::String& value, const juce::File& workingDirectory)> apply;
    };

    const std::vector<Option>& optionTable()
    {
        using O = RenderOptions;
        using S = const juce::String&;
        using D = const juce::File&;

        static const std::vector<Option> table {
            { { "-o", "--out" }, "FILE",
              "the WAV file to write (required). It is written beside its place first\n"
              "and moved there only when the render succeeds, so a failed render\n"
              "leaves any existing file as it was. A symbolic link is followed (the file\n"
              "it points to is replaced); anything else that is not a regular file\n"
              "(a folder, a device, a pipe, a socket) is refused",
              [] (O& o, S name, S value, D directory) { return readFile (name, value, directory, o.output); } },
            { { "--state" }, "FILE", "start from a saved state or preset file",
              [] (O& o, S name, S value, D directory)
              {
                  juce::File file;
                  auto error = readFile (name, value, directory, file);
                  o.stateFile = file;
                  return error;
              } },
            { { "--set" }, "ID=VALUE",
              "set a parameter, after --state (repeatable; the last one for an ID wins).\n"
              "The value is clamped to the parameter's range and snapped to its grid.\n"
              "IDs: " + knownIds().joinIntoString (", ") + "\n"
              "ranges: " + parameterRanges(),
              [] (O& o, S name, S value, D) { return readSet (name, value, o); } },
            { { "--rate" }, "HZ", "sample rate, " + juce::String (O::minimumRate) + " to " + juce::String (O::maximumRate) + " (default 48000)",
              [] (O& o, S name, S value, D) { return readWholeNumber (name, value, O::minimumRate, O::maximumRate, o.sampleRate); } },
            { { "--block" }, "N", "processing block size, " + juce::String (O::minimumBlock) + " to " + juce::String (O::maximumBlock) + " (default 512)",
              [] (O& o, S name, S value, D) { return readWholeNumber (name, value, O::minimumBlock, O::maximumBlock, o.blockSize); } },
            { { "--mono" }, {}, "one output channel",
              [] (O& o, S, S, D) { o.numChannels = 1; return Result(); } },
            { { "--stereo" }, {}, "two output channels (the default)",
              [] (O& o, S, S, D) { o.numChannels = 2; return Result(); } },
            { { "--tail" }, "SECONDS", "time rendered after the last MIDI event, 0 to " + juce::String (O::maximumTailSeconds) + " (default 2)",
              [] (O& o, S name, S value, D)
              {
                  return readSeconds (name, value, "from 0 to " + juce::String (O::maximumTailSeconds),
                                      [] (double s) { return s >= 0.0 && s <= O::maximumTailSeconds; }, o.tailSeconds);
              } },
            { { "--max-length" }, "SECONDS",
              "refuse, before writing anything, a render longer than this, tail included\n"
              "(default " + juce::String (O::defaultMaximumLengthSeconds) + ", that is 24 hours)",
              [] (O& o, S name, S value, D)
              {
                  return readSeconds (name, value, "above 0", [] (double s) { return s > 0.0; }, o.maximumLengthSeconds);
              } },
            { { "--seed" }, "N", "make the Age noise repeatable; without it the noise differs from run to run",
              [] (O& o, S name, S value, D)
              {
                  const auto seed = NumberText::parseInteger (value);

                  if (! seed.has_value())
                      return Result (numberError (name + " needs a whole number, not '" + value + "'"));

                  o.seed = *seed;
                  return Result();
              } },
            { { "-q", "--quiet" }, {}, "no progress bar and no summary line",
              [] (O& o, S, S, D) { o.quiet = true; return Result(); } },
            { { "-h", "--help" }, {}, "show this help and exit",
              [] (O& o, S, S, D) { o.showHelp = true; return Result(); } },
        };

        return table;
    }

    const Option* findOption (const juce::String& name)
    {
        for (const auto& option : optionTable())
            if (option.names.contains (name))
                return &option;

        return nullptr;
    }
}

Expected<RenderOptions> RenderOptions::parse (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptions options;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (! optionsEnded && argument == "--")
        {
            optionsEnded = true;
        }
        else if (! optionsEnded && argument.length() > 1 && argument.startsWithChar ('-'))
        {
            // "--name=value" carries its value inline; otherwise a value is the next argument,
            // whatever it looks like (as getopt takes it).
            const auto hasInlineValue = argument.startsWith ("--") && argument.containsChar ('=');
            const auto name = hasInlineValue ? argument.upToFirstOccurrenceOf ("=", false, false) : argument;
            const auto* option = findOption (name);
            juce::String value;

            if (option == nullptr)
                return usageError ("unknown option '" + name + "'");

            if (option->valueName.isEmpty() && hasInlineValue)
                return usageError (name + " takes no value");

            if (option->valueName.isNotEmpty())
            {
                if (hasInlineValue)
                    value = argument.fromFirstOccurrenceOf ("=", false, false);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return usageError (name + " needs a value");
            }

            if (auto error = option->apply (options, name, value, workingDirectory))
                return *error;

            if (options.showHelp)
            {
                RenderOptions help;
                help.showHelp = true;
                return help;
            }
        }
        else if (options.input != juce::File())
        {
            return usageError ("only one MIDI file can be rendered, got '" + options.input.getFileName() + "' and '" + argument + "'");
        }
        else if (argument.isEmpty())
        {
            return usageError ("the MIDI file name is empty");
        }
        else
        {
            options.input = workingDirectory.getChildFile (argument);
        }
    }

    if (options.input == juce::File())
        return usageError ("no MIDI file given");

    if (options.output == juce::File())
        return usageError ("--out FILE is required");

    return options;
}

juce::String RenderOptions::usage()
{
    constexpr int descriptionColumn = 24;
    juce::String text;
    text << "Usage: velmora-render [options] --out FILE <input.mid>\n"
         << "\n"
         << "Renders a standard MIDI file (format 0 or 1; all tracks merged; tempo changes honoured)\n"
         << "through the synth into a 32-bit floating-point WAV file.\n"
         << "\n"
         << "Options:\n";

    for (const auto& option : optionTable())
    {
        auto left = "  " + option.names.joinIntoString (", ") + (option.valueName.isEmpty() ? "" : " " + option.valueName);
        const auto indent = juce::String::repeatedString (" ", descriptionColumn);
        text << left.paddedRight (' ', descriptionColumn - 1) << " "
             << option.help.replace ("\n", "\n" + indent) << "\n";
    }

    text << "\n"
         << "The output runs from the start of the MIDI file to its last channel event (note, controller,\n"
         << "...; meta events such as the end of a track do not count), plus the tail.\n"
         << "A progress bar appears on stderr when stderr is a terminal and the render takes over a second.\n"
         << "Any signal that would end the program (Ctrl-C, a closed terminal, kill...) ends the render\n"
         << "instead: no file is left behind and an existing one keeps its content; a second one ends the\n"
         << "program at once. A failing write (a full disk, a file size limit) is reported as such.\n"
         << "\n"
         << "Exit codes:\n";

    for (const auto& row : exitCodeMeanings)
        text << "  " << juce::String (static_cast<int> (row.code)).paddedRight (' ', 4) << " " << row.meaning << "\n";

    return text;
}
