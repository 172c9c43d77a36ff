/*
 * Computes second-order low-pass and high-pass coefficients from a sample rate and a cutoff,
 * without keeping any state between calls.
 */
#include "engine/BiquadDesign.h"

#include <cmath>

namespace
{
    // The framework designs with Q = (float) (1 / sqrt 2) and divides by it in single precision.
    const float inverseQ = 1.0f / (float) (1.0 / std::sqrt (2.0));
    constexpr float pi = 3.14159265358979323846f;
}

namespace BiquadDesign
{
    // At a cutoff of a quarter of the sample rate n is about 1, so a1 is about 0 and c1 about 1 /
    // 3.414 = 0.293.
    Coefficients lowPass (double sampleRate, float cutoff) noexcept
    {
        const auto n = 1.0f / std::tan (pi * cutoff / (float) sampleRate);
        const auto nSquared = n * n;
        const auto c1 = 1.0f / (1.0f + inverseQ * n + nSquared);
        return { c1, c1 * 2.0f, c1, c1 * 2.0f * (1.0f - nSquared), c1 * (1.0f - inverseQ * n + nSquared) };
    }

    Coefficients highPass (double sampleRate, float cutoff) noexcept
    {
        // Here n is the tangent itself, not its reciprocal. The numerator sums to c1 - 2 c1 + c1 =
        // 0, which removes a constant offset.
        const auto n = std::tan (pi * cutoff / (float) sampleRate);
        const auto nSquared = n * n;
        const auto c1 = 1.0f / (1.0f + inverseQ * n + nSquared);
        return { c1, c1 * -2.0f, c1, c1 * 2.0f * (nSquared - 1.0f), c1 * (1.0f - inverseQ * n + nSquared) };
    }

    float maximumCutoff (double sampleRate) noexcept
    {
        return (float) (sampleRate * 0.45);
    }
}
