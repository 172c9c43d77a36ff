// velmora-render: renders a standard MIDI file through the synth into a WAV file.
// See RenderOptions::usage() or run it with --help.

#include "Console.h"
#include "RenderError.h"
#include "RenderTool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <iostream>

namespace
{
    // Set from a signal handler, so it must be a lock-free atomic.
    std::atomic<bool> stopRequested { false };
    static_assert (std::atomic<bool>::is_always_lock_free);

    extern "C" void requestStop (int)
    {
        stopRequested.store (true);
    }
}

int main (int argc, char* argv[])
{
    // The processor's parameter tree needs a message manager.
    juce::ScopedJuceInitialiser_GUI framework;

    // Ctrl-C ends the render between two blocks, so the temporary file is cleaned up.
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderTool::Environment environment { std::cout, std::cerr, Console::stderrIsTerminal() };
    environment.stopRequested = [] { return stopRequested.load(); };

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
