#pragma once

#include <atomic>
#include <cstring>

/**
    One parameter value on its way from the listeners to the audio thread.

    Any number of threads store the parameter's newest value; it is one atomic float, so it can
    never arrive torn, and the last store wins, so no update can be lost. At the start of each
    block the audio thread takes the value if it differs from the one it took last and derives
    from it whatever it needs. Values are compared bit for bit, so the same value (a NaN
    included) is taken once, and never again until it changes.
*/
class LatestValue
{
public:
    explicit LatestValue (float initial) noexcept
        : newest (initial)
    {
    }

    /** Any thread; never blocks. */
    void store (float value) noexcept { newest.store (value); }

    /** The reading thread only: true, with the value, when it differs from the one taken last
        (or nothing was taken yet). */
    bool takeIfChanged (float& value) noexcept
    {
        const auto latest = newest.load();

        if (hasTaken && std::memcmp (&latest, &taken, sizeof (float)) == 0)
            return false;

        taken = latest;
        hasTaken = true;
        value = latest;
        return true;
    }

private:
    std::atomic<float> newest;
    float taken = 0.0f;      // reader-owned
    bool hasTaken = false;   // reader-owned
};
