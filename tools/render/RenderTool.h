#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

/**
    The whole velmora-render command, apart from the process around it: reads the options, the
    MIDI file and the state, renders, and writes the WAV file, reporting a failure as one line on
    `err` and an exit code. Kept out of main() so that the tests can run it in-process.
*/
class RenderTool
{
public:
    struct Environment
    {
        std::ostream& out;
        std::ostream& err;
        bool errIsTerminal = false;
        juce::File workingDirectory = juce::File::getCurrentWorkingDirectory();
        std::function<bool()> stopRequested = [] { return false; };   // polled while reading and between blocks
    };

    static constexpr const char* programName = "velmora-render";

    /** Runs the command on `arguments` (without the program name), each the bytes it was given;
        returns the exit code. */
    static int run (const std::vector<std::string>& arguments, Environment& environment);

    /** The same for arguments that are text. */
    static int run (const juce::StringArray& arguments, Environment& environment);
};
