#pragma once

/** The envelope that the single "time" control stands for. Attack, decay and release in
    seconds, sustain as a level from 0 to 1. */
struct EnvelopeTimes
{
    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;

    /** The mapping of the "time" control: short and percussive below 0.5, slow swells from 0.5 on
        (the attack jumps from 0.245 s to 2.5 s there). Single precision throughout, except the
        release, whose sum with 0.05 is taken in double precision. */
    static EnvelopeTimes fromTime (float x) noexcept
    {
        EnvelopeTimes e;
        e.attack = x < 0.5f ? x * 0.5f : x * 5.0f;
        e.decay = x * 3.0f;
        e.sustain = x < 0.5f ? x + x : ((1.0f - x) * x) * 2.0f;
        e.release = (float) ((double) (x / 3.0f) + 0.05);
        return e;
    }
};
