#pragma once

#include "tools/render/MidiFileContent.h"

/**
    Ticks to seconds over a file's tempo map, in constant time for ticks asked in order.

    With ticks per quarter note, a tick lasts a quarter's length (half a second until a tempo
    change says otherwise) divided by the ticks; where several tempo changes fall on one tick,
    the last one holds. The time at each change and each time signature is summed up once, with
    the arithmetic that the framework's conversion repeats for every event, so that a file lands
    on the same samples as it always did. With SMPTE timing a tick is a fixed fraction of a
    second, and -29 frames per second is the 29.97 of drop-frame timecode (the framework takes it
    as 29).
*/
class TickClock
{
public:
    TickClock (short timeDivision, std::vector<TempoChange> tempoChanges);

    /** The time of a tick; each tick asked must be at or after the one asked before. */
    double secondsAt (juce::int64 tick) noexcept;

private:
    struct Point
    {
        juce::int64 tick;
        double seconds, secondsPerTick;
    };

    double smpteTicksPerSecond = 0.0;
    std::vector<Point> points;
    size_t current = 0;
};
