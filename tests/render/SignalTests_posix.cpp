/*
 * Renders a file while a profiling timer keeps interrupting it, and checks that setting up the
 * stop signals leaves a SIGPROF handler installed earlier in place. The handler counts its ticks
 * in an atomic, which shows that signals did arrive. Signal actions belong to the whole process,
 * so the test saves them first and puts them back before its final checks.
 */
#include "tests/render/RenderFixtures.h"
#include "tools/render/Platform.h"
#include "tools/render/RenderTool.h"

#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/time.h>

namespace
{
    std::atomic<int> profilerTicks { 0 };

    extern "C" void countTick (int)
    {
        ++profilerTicks;
    }
}

TEST (Signals, AProfilersTimerKeepsItsHandlerAndTheRenderCompletes)
{
    // A sampling profiler's handler, set before the renderer sets up its signals, ticking every
    // millisecond of processor time through a render of a minute of audio.
    std::map<int, struct sigaction> previous;

    // A null new action makes sigaction only report the current one.
    for (const auto number : { SIGPROF, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ })
        sigaction (number, nullptr, &previous[number]);

    struct sigaction profiler
    {
    };
    profiler.sa_handler = countTick;
    profiler.sa_flags = SA_RESTART;
    sigemptyset (&profiler.sa_mask);
    ASSERT_EQ (sigaction (SIGPROF, &profiler, nullptr), 0);

    Platform::stopOnTerminatingSignals();

    ScratchFolder scratch;
    scratch.write ("a4.mid", midiFileBytes (0, 480, { { noteOnAt (0, 69), noteOffAt (960, 69) } }));
    std::ostringstream out, err;
    RenderTool::Environment environment { out, err, false, scratch.getFolder(), [] { return Platform::stopRequested(); } };

    // Both pairs are seconds and microseconds: the repeat interval, then the first delay.
    const itimerval everyMillisecond { { 0, 1000 }, { 0, 1000 } }, off {};
    setitimer (ITIMER_PROF, &everyMillisecond, nullptr);
    const auto code = RenderTool::run (juce::StringArray { "a4.mid", "--out", "out.wav", "--quiet", "--tail", "60" }, environment);
    // The timer must stop before the old actions return, because SIGPROF's default action ends the
    // process.
    setitimer (ITIMER_PROF, &off, nullptr);

    struct sigaction after
    {
    };
    sigaction (SIGPROF, nullptr, &after);

    for (const auto& [number, action] : previous)
        sigaction (number, &action, nullptr);

    EXPECT_EQ (code, 0) << err.str();
    EXPECT_TRUE (scratch.getChildFile ("out.wav").existsAsFile());
    EXPECT_GT (profilerTicks.load(), 0);
    EXPECT_EQ (after.sa_handler, countTick);
}
