/*
 * Turns a count of work done into a text bar redrawn in place, with lastPercent at -1 meaning that
 * no line is open.
 */
#include "tools/render/ProgressBar.h"

// startTime is read from the clock member, as the parameter has been moved from, so clock must
// stay declared before startTime.
ProgressBar::ProgressBar (std::ostream& output, bool isEnabled, Clock clockToUse)
    : stream (output),
      enabled (isEnabled),
      clock (std::move (clockToUse)),
      startTime (clock())
{
}

ProgressBar::Clock ProgressBar::systemClock()
{
    return [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
}

void ProgressBar::update (juce::int64 done, juce::int64 total)
{
    if (! enabled || total <= 0)
        return;

    if (! hasDrawn() && clock() - startTime < delaySeconds)
        return;

    const auto percent = static_cast<int> (juce::jlimit<juce::int64> (0, 100, done * 100 / total));

    if (percent != lastPercent)
        draw (percent);
}

void ProgressBar::finish()
{
    if (hasDrawn())
        stream << '\n' << std::flush;

    lastPercent = -1;
}

void ProgressBar::draw (int percent)
{
    // Integer division rounds down: 37 percent gives 37 * 40 / 100 = 14 marks and 26 dots.
    const auto filled = percent * barWidth / 100;
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString (".", barWidth - filled);

    stream << "\rRendering [" << bar << "] " << juce::String (percent).paddedLeft (' ', 3) << "%" << std::flush;
    lastPercent = percent;
}
