// velmora-render: renders a standard MIDI file through the synth into a WAV file.
// See RenderOptions::usage() or run it with --help.

#include "tools/render/Platform.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderTool.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main (int argc, char* argv[])
{
    // The processor's parameter tree needs a message manager.
    juce::ScopedJuceInitialiser_GUI framework;

    // Signals end the render between two steps, so that the temporary file is cleaned up.
    Platform::stopOnTerminatingSignals();

    // As bytes: a file's name need not be text.
    const std::vector<std::string> arguments (argv + 1, argv + argc);

    RenderTool::Environment environment { std::cout, std::cerr, Platform::standardErrorIsTerminal() };
    environment.stopRequested = [] { return Platform::stopRequested(); };

    try
    {
        return RenderTool::run (arguments, environment);
    }
    catch (const std::exception& e)
    {
        std::cerr << RenderTool::programName << ": internal error: " << e.what() << std::endl;
        return static_cast<int> (ExitCode::internalError);
    }
}
