#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// One framework initialiser (message manager, desktop) for the whole run, so that the editor
// can be created and painted.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
