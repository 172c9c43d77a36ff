// An argument vector into velmora-render, in-process: the options as RenderOptions::parse reads
// them, then the whole command (RenderTool::run) when every path it names stays in a scratch
// folder of the test's own, with a small MIDI file and a state file in it.

#include "tests/fuzz/properties/Properties.h"
#include "tests/fuzz/properties/PropertySupport.h"
#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/RenderTool.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace
{
    constexpr size_t maximumArguments = 24;

    /** Blocks rendered before the run is asked to stop: a render of any length takes bounded time. */
    constexpr int pollsBeforeStopping = 100;

    struct Scratch
    {
        juce::File folder, midi, state;
        juce::MemoryBlock midiBytes, stateBytes;
    };

    const Scratch& scratch()
    {
        static const Scratch s = []
        {
            Scratch made;
            made.folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velmora-fuzz-render-", "", false);
            made.folder.createDirectory();

            // One short note, then a pedal: a file that renders in a few blocks.
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            track.addEvent (juce::MidiMessage::noteOff (1, 60), 24);
            track.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 24);
            juce::MidiFile file;
            file.setTicksPerQuarterNote (480);
            file.addTrack (track);
            juce::MemoryOutputStream out (made.midiBytes, false);
            file.writeTo (out);
            out.flush();

            VelmoraAudioProcessor processor;
            processor.getStateInformation (made.stateBytes);

            made.midi = made.folder.getChildFile ("song.mid");
            made.state = made.folder.getChildFile ("sound.state");
            made.midi.replaceWithData (made.midiBytes.getData(), made.midiBytes.getSize());
            made.state.replaceWithData (made.stateBytes.getData(), made.stateBytes.getSize());
            return made;
        }();

        static const struct Removal
        {
            ~Removal() { scratch().folder.deleteRecursively(); }
        } removal;

        return s;
    }

    std::vector<std::string> argumentsOf (const std::uint8_t* data, size_t size)
    {
        std::vector<std::string> arguments;
        std::string current;

        for (size_t i = 0; i < size; ++i)
        {
            if (data[i] == 0)
            {
                arguments.push_back (current);
                current.clear();
            }
            else
            {
                current += (char) data[i];
            }
        }

        if (size > 0 && data[size - 1] != 0)
            arguments.push_back (current);

        return arguments;
    }

    /** A number as --help promises one: an optional sign, digits with an optional point and
        exponent, nothing else, finite. Read here without the renderer's own reader. */
    std::optional<double> documentedNumber (const std::string& text)
    {
        static const std::regex number ("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$");

        if (! std::regex_match (text, number))
            return {};

        const auto value = std::strtod (text.c_str(), nullptr);
        return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
    }

    /** Each override comes from an ID=VALUE among the arguments whose value is a documented number. */
    std::string checkOverrides (const RenderOptions& options, const std::vector<std::string>& arguments)
    {
        for (const auto& override : options.overrides)
        {
            bool found = false;

            for (auto assignment : arguments)
            {
                if (assignment.rfind ("--set=", 0) == 0)
                    assignment = assignment.substr (6);

                const auto equals = assignment.find ('=');

                if (equals == std::string::npos || assignment.substr (0, equals) != override.parameterId.toStdString())
                    continue;

                if (const auto value = documentedNumber (assignment.substr (equals + 1)); value.has_value() && *value == override.value)
                    found = true;
            }

            if (! found)
                return "--set " + override.parameterId.toStdString() + " was given " + std::to_string (override.value)
                     + " from no value that is a number as --help describes one";
        }

        return {};
    }

    std::string checkRanges (const RenderOptions& o)
    {
        if (o.sampleRate < RenderOptions::minimumRate || o.sampleRate > RenderOptions::maximumRate)
            return "a sample rate outside its range is accepted";

        if (o.blockSize < RenderOptions::minimumBlock || o.blockSize > RenderOptions::maximumBlock)
            return "a block size outside its range is accepted";

        if (o.numChannels != 1 && o.numChannels != 2)
            return "a channel count other than 1 or 2";

        if (! (o.tailSeconds >= 0.0 && o.tailSeconds <= RenderOptions::maximumTailSeconds))
            return "a tail outside its range is accepted";

        if (! (o.maximumLengthSeconds > 0.0) || ! std::isfinite (o.maximumLengthSeconds))
            return "a maximum length that is not a positive number is accepted";

        for (const auto& override : o.overrides)
            if (findParameter (override.parameterId.toStdString()) == nullptr || ! std::isfinite (override.value))
                return "an override of an unknown parameter or with no number is accepted";

        return {};
    }

    bool isKnownExitCode (int code)
    {
        for (const auto known : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 130 })
            if (code == known)
                return true;

        return false;
    }

    /** Whether the run would only read and write inside the scratch folder. */
    bool staysInScratch (const RenderOptions& o)
    {
        const auto& s = scratch();
        const auto prefix = s.folder.getFullPathName().toStdString() + std::string (1, (char) juce::File::getSeparatorChar());

        if (o.output.rfind (prefix, 0) != 0)
            return false;

        const auto name = o.output.substr (prefix.size());

        if (name.empty() || name == "." || name == ".." || name.find_first_of ("/\\:") != std::string::npos)
            return false;

        // On Windows a name is UTF-8 text (the renderer refuses others there).
        if (juce::File::getSeparatorChar() == '\\' && ! juce::CharPointer_UTF8::isValidString (name.c_str(), (int) name.size()))
            return false;

        return o.input == s.midi && (! o.stateFile.has_value() || *o.stateFile == s.state);
    }

    /** A path from its bytes as the renderer takes them (UTF-8 on Windows). */
    std::filesystem::path pathOf (const std::string& bytes)
    {
       #if JUCE_WINDOWS
        return std::filesystem::u8path (bytes);
       #else
        return std::filesystem::path (bytes);
       #endif
    }

    /** A file's bytes, found by its path's bytes. */
    std::string bytesOf (const std::filesystem::path& path)
    {
        std::ifstream in (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    std::string nameOf (const std::filesystem::path& path)
    {
       #if JUCE_WINDOWS
        return path.filename().u8string();
       #else
        return path.filename().string();
       #endif
    }

    /** The names in a folder as bytes, sorted. Not through the framework: its directory listing
        overflows the heap on a name that is not UTF-8, which the renderer may write. */
    std::vector<std::string> namesIn (const juce::File& folder)
    {
        std::vector<std::string> names;
        std::error_code error;

        for (const auto& entry : std::filesystem::directory_iterator (pathOf (folder.getFullPathName().toStdString()), error))
            names.push_back (nameOf (entry.path()));

        std::sort (names.begin(), names.end());
        return names;
    }
}

namespace FuzzProperties
{
    std::string renderArguments (const std::uint8_t* data, size_t size)
    {
        const auto arguments = argumentsOf (data, size);

        if (arguments.size() > maximumArguments)
            return {};

        const auto& s = scratch();
        const auto parsed = RenderOptions::parse (arguments, s.folder);

        if (! parsed)
        {
            const auto code = (int) parsed.error().code;

            if (code == 0 || code == 1 || code == 130 || ! isKnownExitCode (code))
                return "the options are refused with exit code " + std::to_string (code);

            if (parsed.error().message.isEmpty())
                return "the options are refused with no reason";

            return {};
        }

        const auto& options = parsed.value();

        if (options.showHelp || options.showVersion)
            return {};

        if (const auto problem = checkRanges (options); ! problem.empty())
            return problem;

        if (const auto problem = checkOverrides (options, arguments); ! problem.empty())
            return problem;

        if (! staysInScratch (options))
            return {};

        // The whole command, stopped after a bounded number of blocks. The output may name a file
        // of the folder that the command does not read (the state file, without --state), which
        // it then writes over as any other output.
        // An earlier command may have written its output over the state file, which it did not read.
        if (PropertySupport::contentsOf (s.state) != s.stateBytes && ! s.state.replaceWithData (s.stateBytes.getData(), s.stateBytes.getSize()))
            return "the state file in the scratch folder cannot be put back";

        const auto output = pathOf (options.output);
        const auto before = namesIn (s.folder);
        const auto outputExisted = std::find (before.begin(), before.end(), nameOf (output)) != before.end();
        const auto outputBefore = outputExisted ? bytesOf (output) : std::string();
        std::ostringstream out, err;
        int polls = 0;
        RenderTool::Environment environment { out, err, false, s.folder, [&polls] { return ++polls > pollsBeforeStopping; } };
        const auto code = RenderTool::run (arguments, environment);
        const auto after = namesIn (s.folder);
        std::error_code error;
        const auto wrote = std::filesystem::is_regular_file (output, error) && (! outputExisted || bytesOf (output) != outputBefore);
        const auto readsState = options.stateFile.has_value();
        std::string verdict;

        if (! isKnownExitCode (code))
            verdict = "the render ends with exit code " + std::to_string (code);
        else if (PropertySupport::contentsOf (s.midi) != s.midiBytes || (readsState && PropertySupport::contentsOf (s.state) != s.stateBytes))
            verdict = "the render changed a file it reads";
        else if (code == 0 && ! wrote)
            verdict = "the render succeeded without writing its output";
        else if (code != 0 && wrote)
            verdict = "the render failed (exit " + std::to_string (code) + ") but left its output";
        else if (code == 0 && after.size() != before.size() + (outputExisted ? 0 : 1))
            verdict = "the render left other files beside its output: " + PropertySupport::joinedNames (after);
        else if (code != 0 && after != before)
            verdict = "a failed render left files behind: " + PropertySupport::joinedNames (after);

        if (verdict.empty() && code == 0)
        {
            char head[12] {};
            std::ifstream (output, std::ios::binary).read (head, sizeof (head));

            if ((std::memcmp (head, "RIFF", 4) != 0 && std::memcmp (head, "RF64", 4) != 0) || std::memcmp (head + 8, "WAVE", 4) != 0)
                verdict = "the output is not a WAV file";
        }

        for (const auto& line : juce::StringArray::fromLines (err.str()))
            if (verdict.empty() && line.isNotEmpty() && ! line.startsWith (juce::String (RenderTool::programName) + ": "))
                verdict = "a message does not start with the program's name: " + line.substring (0, 60).toStdString();

        for (const auto& name : after)
            if (std::find (before.begin(), before.end(), name) == before.end())
                std::filesystem::remove_all (pathOf (s.folder.getFullPathName().toStdString() + "/" + name), error);

        return verdict;
    }
}
