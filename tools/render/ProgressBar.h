#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <ostream>

/**
    The single updating line that shows how far a long render has got.

    It draws only when enabled (stderr is a terminal) and only once the render has already taken
    a second, so short renders and redirected output stay clean. It redraws when the whole
    percentage changes, with a carriage return, and finish() ends the line if one was drawn.
*/
class ProgressBar
{
public:
    /** Seconds from any fixed point; the tests pass a clock of their own. */
    using Clock = std::function<double()>;

    static constexpr double delaySeconds = 1.0;
    static constexpr int barWidth = 40;

    ProgressBar (std::ostream& stream, bool enabled, Clock clock = systemClock());

    void update (juce::int64 done, juce::int64 total);

    /** Ends the line, so that whatever is printed next starts on a fresh one. */
    void finish();

    static Clock systemClock();

private:
    bool hasDrawn() const noexcept { return lastPercent >= 0; }
    void draw (int percent);

    std::ostream& stream;
    bool enabled;
    Clock clock;
    double startTime;
    int lastPercent = -1;
};
