/*
 * Table-driven checks that LatestValue hands over a value only when it differs from the last one
 * taken. Each row starts a new LatestValue and runs its steps in order, so what a step expects
 * depends on the takes before it.
 */
#include "engine/LatestValue.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace
{
    // Compares bits because == treats -0 and 0 as equal, which would hide a wrong sign in the last
    // row.
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }
}

TEST (LatestValue, EachNewValueIsTakenOnceAndTheFirstAlways)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    // Each step stores a value (or nothing), then takes: what the take returns.
    struct Step
    {
        std::optional<float> stored;
        std::optional<float> taken;
    };
    const struct
    {
        const char* name;
        float initial;
        std::vector<Step> steps;
    } rows[] = {
        { "the initial value is taken first", 0.0f, { { {}, 0.0f }, { {}, {} } } },
        { "the same value again", 0.5f, { { {}, 0.5f }, { 0.5f, {} }, { 0.7f, 0.7f }, { 0.7f, {} } } },
        { "NaN is taken once", 0.0f, { { nan, nan }, { {}, {} }, { nan, {} }, { 1.0f, 1.0f } } },
        { "-0 is another value than 0", 0.0f, { { {}, 0.0f }, { -0.0f, -0.0f }, { 0.0f, 0.0f } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        LatestValue value (row.initial);
        int index = 0;

        for (const auto& step : row.steps)
        {
            SCOPED_TRACE ("step " + std::to_string (index++));

            if (step.stored)
                value.store (*step.stored);

            // No row stores this number, so a take that reports a change without writing its
            // result fails below.
            float taken = 12345.0f;
            ASSERT_EQ (value.takeIfChanged (taken), step.taken.has_value());

            if (step.taken)
            {
                // NaN never equals itself, and its bits may differ, so two NaNs count as a match.
                EXPECT_TRUE (sameBits (taken, *step.taken) || (std::isnan (taken) && std::isnan (*step.taken))) << taken;
            }
        }
    }
}
