/*
 * Checks when a progress bar draws and what it leaves on its stream, on a clock moved by hand so
 * that no test waits. Each test builds a bar over a string stream, advances the clock, sends
 * updates, finishes the bar and inspects the text.
 */
#include "tools/render/ProgressBar.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{
    /** A clock that moves only when the test moves it. */
    struct FakeClock
    {
        double now = 100.0;
        ProgressBar::Clock clock()
        {
            // The lambda holds a pointer to this object, so the clock must outlive the bar that
            // calls it.
            return [this] { return now; };
        }
    };
}

TEST (ProgressBar, SilentWhenNotATerminal)
{
    FakeClock time;
    std::ostringstream stream;
    ProgressBar bar (stream, false, time.clock());

    time.now += 30.0;
    bar.update (1, 2);
    bar.finish();

    EXPECT_TRUE (stream.str().empty());
}

TEST (ProgressBar, SilentForTheFirstSecond)
{
    FakeClock time;
    std::ostringstream stream;
    ProgressBar bar (stream, true, time.clock());

    for (int i = 1; i <= 9; ++i)
    {
        // Nine steps of 0.1 reach only about 0.9 seconds, so even 90% done must draw nothing.
        time.now += 0.1;
        bar.update (i, 10);
    }

    bar.finish();
    EXPECT_TRUE (stream.str().empty());
}

TEST (ProgressBar, OneUpdatingLineOnceARenderIsSlow)
{
    FakeClock time;
    std::ostringstream stream;
    ProgressBar bar (stream, true, time.clock());

    time.now += 1.5;
    bar.update (250, 1000);
    bar.update (251, 1000);   // the same whole percentage: no redraw
    bar.update (500, 1000);
    bar.update (1000, 1000);
    bar.finish();

    const auto text = stream.str();
    // One carriage return per redraw, at 25%, 50% and 100%.
    EXPECT_EQ (std::count (text.begin(), text.end(), '\r'), 3);
    EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ (text.back(), '\n');
    EXPECT_NE (text.find (" 25%"), std::string::npos);
    EXPECT_NE (text.find (" 50%"), std::string::npos);
    EXPECT_NE (text.find ("100%"), std::string::npos);
    EXPECT_NE (text.find ("[" + std::string (ProgressBar::barWidth, '#') + "]"), std::string::npos);
}
