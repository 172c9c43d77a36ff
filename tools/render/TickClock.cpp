/*
 * Reduces the time division and tempo changes to either one fixed tick rate or a list of points,
 * each with its time and tick length. A lookup extends from the last point at or before the tick.
 */
#include "tools/render/TickClock.h"

#include <algorithm>

TickClock::TickClock (short timeDivision, std::vector<TempoChange> changes)
{
    if (timeDivision < 0)
    {
        const auto framesPerSecond = -(timeDivision >> 8);
        const auto ticksPerFrame = timeDivision & 0xff;
        // For example, 25 frames of 40 ticks give 1000 ticks per second.
        smpteTicksPerSecond = framesPerSecond == 29 ? 30000.0 / 1001.0 * ticksPerFrame : (double) (framesPerSecond * ticksPerFrame);
        return;
    }

    // Each track's changes are in time order; a stable sort keeps track order on a tick.
    std::stable_sort (changes.begin(), changes.end(), [] (const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

    const auto tickLength = 1.0 / (timeDivision & 0x7fff);
    points.push_back ({ 0, 0.0, 0.5 * tickLength });

    for (const auto& change : changes)
    {
        if (change.tick != points.back().tick)
        {
            const auto& last = points.back();
            // With 480 ticks per quarter and no earlier change, tick 960 lands at 1.0 s. The old
            // tick length carries over unless this change brings a tempo.
            points.push_back ({ change.tick, last.seconds + (double) (change.tick - last.tick) * last.secondsPerTick, last.secondsPerTick });
        }

        if (change.secondsPerQuarter.has_value())
            points.back().secondsPerTick = tickLength * *change.secondsPerQuarter;
    }
}

double TickClock::secondsAt (juce::int64 tick) noexcept
{
    if (smpteTicksPerSecond > 0.0)
        return (double) tick / smpteTicksPerSecond;

    // `current` never moves back, hence the need for ticks in order.
    while (current + 1 < points.size() && points[current + 1].tick <= tick)
        ++current;

    const auto& point = points[current];
    return point.seconds + (double) (tick - point.tick) * point.secondsPerTick;
}
