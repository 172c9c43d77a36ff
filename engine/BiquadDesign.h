#pragma once

#include <array>

/**
    Second-order Butterworth filters by the bilinear transform with frequency prewarping
    (Q = 1/sqrt 2), as the framework's IIR coefficient factory designs them, but as plain numbers:
    { b0, b1, b2, a1, a2 } normalised by a0, so they can be computed without allocating and copied
    into an existing coefficient object.
*/
namespace BiquadDesign
{
    using Coefficients = std::array<float, 5>;

    /** n = 1 / tan(pi fc / fs), c1 = 1 / (1 + sqrt2 n + n^2):
        (c1, 2 c1, c1) over (1, 2 c1 (1 - n^2), c1 (1 - sqrt2 n + n^2)). */
    Coefficients lowPass (double sampleRate, float cutoff) noexcept;

    /** n = tan(pi fc / fs), c1 = 1 / (1 + sqrt2 n + n^2):
        (c1, -2 c1, c1) over (1, 2 c1 (n^2 - 1), c1 (1 - sqrt2 n + n^2)). */
    Coefficients highPass (double sampleRate, float cutoff) noexcept;

    /** The highest cutoff used at a sample rate: the design needs the cutoff below half the rate,
        and one close to it would ring, so cutoffs are kept at or below 45 % of the rate. */
    float maximumCutoff (double sampleRate) noexcept;
}
