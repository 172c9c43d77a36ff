#include "RenderOptions.h"
#include "NumberText.h"

namespace
{
    RenderError usageError (const juce::String& message)
    {
        return { ExitCode::usage, message + " (see --help)" };
    }

    RenderError numberError (const juce::String& message)
    {
        return { ExitCode::badNumber, message };
    }

    std::optional<RenderError> readIntegerInRange (const juce::String& option, const juce::String& text,
                                                   juce::int64 minimum, juce::int64 maximum, int& destination)
    {
        const auto value = NumberText::parseInteger (text);

        if (! value.has_value() || *value < minimum || *value > maximum)
            return numberError (option + " needs a whole number from " + juce::String (minimum) + " to "
                                + juce::String (maximum) + ", not '" + text + "'");

        destination = static_cast<int> (*value);
        return {};
    }

    /** The command line, read one argument at a time. */
    class ArgumentReader
    {
    public:
        ArgumentReader (const juce::StringArray& args, const juce::StringArray& ids, const juce::File& directory)
            : arguments (args), knownIds (ids), workingDirectory (directory)
        {
        }

        Expected<RenderOptions> read()
        {
            bool optionsEnded = false;

            for (index = 0; index < arguments.size(); ++index)
            {
                const auto& argument = arguments[index];

                if (! optionsEnded && argument == "--")
                {
                    optionsEnded = true;
                }
                else if (! optionsEnded && argument.length() > 1 && argument.startsWithChar ('-'))
                {
                    if (auto error = readOption (argument))
                        return *error;

                    if (options.showHelp)
                        return helpOnly();
                }
                else if (auto error = readInput (argument))
                {
                    return *error;
                }
            }

            if (options.input == juce::File())
                return usageError ("no MIDI file given");

            if (options.output == juce::File())
                return usageError ("--out FILE is required");

            return options;
        }

    private:
        static RenderOptions helpOnly()
        {
            RenderOptions help;
            help.showHelp = true;
            return help;
        }

        std::optional<RenderError> readInput (const juce::String& argument)
        {
            if (options.input != juce::File())
                return usageError ("only one MIDI file can be rendered, got '" + options.input.getFileName()
                                   + "' and '" + argument + "'");

            if (argument.isEmpty())
                return usageError ("the MIDI file name is empty");

            options.input = workingDirectory.getChildFile (argument);
            return {};
        }

        std::optional<RenderError> readOption (const juce::String& argument)
        {
            // "--name=value" carries its value inline; otherwise a value is the next argument.
            const auto hasInlineValue = argument.startsWith ("--") && argument.containsChar ('=');
            const auto name = hasInlineValue ? argument.upToFirstOccurrenceOf ("=", false, false) : argument;

            if (isFlag (name))
            {
                if (hasInlineValue)
                    return usageError (name + " takes no value");

                applyFlag (name);
                return {};
            }

            if (! takesValue (name))
                return usageError ("unknown option '" + name + "'");

            juce::String value;

            if (hasInlineValue)
                value = argument.fromFirstOccurrenceOf ("=", false, false);
            else if (index + 1 < arguments.size())
                value = arguments[++index];   // like getopt: the next argument, whatever it looks like
            else
                return usageError (name + " needs a value");

            return applyValue (name, value);
        }

        static bool isFlag (const juce::String& name)
        {
            return juce::StringArray { "-h", "--help", "-q", "--quiet", "--mono", "--stereo" }.contains (name);
        }

        static bool takesValue (const juce::String& name)
        {
            return juce::StringArray { "-o", "--out", "--state", "--set", "--rate", "--block", "--tail", "--seed" }.contains (name);
        }

        void applyFlag (const juce::String& name)
        {
            if (name == "-h" || name == "--help")
                options.showHelp = true;
            else if (name == "-q" || name == "--quiet")
                options.quiet = true;
            else
                options.numChannels = (name == "--mono" ? 1 : 2);
        }

        std::optional<RenderError> applyValue (const juce::String& name, const juce::String& value)
        {
            if (name == "--set")
                return readSet (name, value);

            if (name == "--rate")
                return readIntegerInRange (name, value, RenderOptions::minimumRate, RenderOptions::maximumRate, options.sampleRate);

            if (name == "--block")
                return readIntegerInRange (name, value, RenderOptions::minimumBlock, RenderOptions::maximumBlock, options.blockSize);

            if (name == "--tail")
                return readTail (name, value);

            if (name == "--seed")
                return readSeed (name, value);

            if (value.isEmpty())
                return usageError (name + " needs a file name");

            const auto file = workingDirectory.getChildFile (value);

            if (name == "--state")
                options.stateFile = file;
            else
                options.output = file;

            return {};
        }

        std::optional<RenderError> readTail (const juce::String& name, const juce::String& text)
        {
            const auto value = NumberText::parseReal (text);

            if (! value.has_value() || *value < 0.0 || *value > RenderOptions::maximumTailSeconds)
                return numberError (name + " needs a number of seconds from 0 to "
                                    + juce::String (RenderOptions::maximumTailSeconds) + ", not '" + text + "'");

            options.tailSeconds = *value;
            return {};
        }

        std::optional<RenderError> readSeed (const juce::String& name, const juce::String& text)
        {
            const auto value = NumberText::parseInteger (text);

            if (! value.has_value())
                return numberError (name + " needs a whole number, not '" + text + "'");

            options.seed = *value;
            return {};
        }

        std::optional<RenderError> readSet (const juce::String& name, const juce::String& assignment)
        {
            if (! assignment.containsChar ('='))
                return usageError (name + " needs ID=VALUE, not '" + assignment + "'");

            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false);
            const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);

            if (id.isEmpty())
                return usageError (name + " needs ID=VALUE, not '" + assignment + "'");

            if (! knownIds.contains (id))
                return RenderError { ExitCode::unknownParameter,
                                     "unknown parameter '" + id + "' (known: " + knownIds.joinIntoString (", ") + ")" };

            const auto value = NumberText::parseReal (text);

            if (! value.has_value())
                return numberError ("the value for parameter '" + id + "' is not a number: '" + text + "'");

            options.overrides.push_back ({ id, *value });
            return {};
        }

        const juce::StringArray& arguments;
        const juce::StringArray& knownIds;
        const juce::File workingDirectory;
        RenderOptions options;
        int index = 0;
    };
}

Expected<RenderOptions> RenderOptions::parse (const juce::StringArray& arguments,
                                              const juce::StringArray& knownParameterIds,
                                              const juce::File& workingDirectory)
{
    return ArgumentReader (arguments, knownParameterIds, workingDirectory).read();
}

juce::String RenderOptions::usage (const juce::StringArray& knownParameterIds)
{
    juce::String text;
    text << "Usage: velmora-render [options] --out FILE <input.mid>\n"
        << "\n"
        << "Renders a standard MIDI file (format 0 or 1; all tracks merged; tempo changes honoured)\n"
        << "through the synth into a 32-bit floating-point WAV file.\n"
        << "\n"
        << "Options:\n"
        << "  -o, --out FILE      the WAV file to write (required). It is written beside its place first\n"
        << "                      and moved there only when the render succeeds, so a failed render\n"
        << "                      leaves any existing file as it was.\n"
        << "  --state FILE        start from a saved state or preset file\n"
        << "  --set ID=VALUE      set a parameter, after --state (repeatable; the last one for an ID wins).\n"
        << "                      The value is clamped to the parameter's range and snapped to its grid.\n"
        << "                      IDs: " << knownParameterIds.joinIntoString (", ") << "\n"
        << "  --rate HZ           sample rate, " << minimumRate << " to " << maximumRate << " (default 48000)\n"
        << "  --block N           processing block size, " << minimumBlock << " to " << maximumBlock << " (default 512)\n"
        << "  --mono, --stereo    one or two output channels (default stereo)\n"
        << "  --tail SECONDS      time rendered after the last MIDI event, 0 to " << maximumTailSeconds << " (default 2)\n"
        << "  --seed N            make the Age noise repeatable; without it the noise differs from run to run\n"
        << "  -q, --quiet         no progress bar and no summary line\n"
        << "  -h, --help          show this help and exit\n"
        << "\n"
        << "The output runs from the start of the MIDI file to its last channel event (note, controller,\n"
        << "...; meta events such as the end of a track do not count), plus the tail.\n"
        << "A progress bar appears on stderr when stderr is a terminal and the render takes over a second.\n"
        << "\n"
        << "Exit codes:\n"
        << "  0    success\n"
        << "  2    usage error: unknown or malformed option, missing --out or MIDI file\n"
        << "  3    the MIDI file is missing or cannot be read\n"
        << "  4    the MIDI file is corrupt, or not a format 0 or 1 standard MIDI file\n"
        << "  5    the state file cannot be read, or the synth does not accept it as a state\n"
        << "  6    --set names an unknown parameter\n"
        << "  7    a bad number: a --set value, --rate, --block, --tail or --seed, or one out of range\n"
        << "  8    the output file cannot be written\n"
        << "  130  interrupted\n";
    return text;
}
