#pragma once

#include <array>

/** A parameter as the synth defines it: the ID, the name a host shows, the range and the default. */
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
};

/** The five parameters in the synth's order, written out here rather than read from the synth's
    own table, which the tests hold against this one. */
inline constexpr std::array<ExpectedParameter, 5> expectedParameters { {
    { "gain", "Output Gain", -70.0f, 12.0f, 0.0f },
    { "time", "Time", 0.01f, 1.0f, 0.01f },
    { "color", "Color", 1.0f, 20.0f, 1.0f },
    { "space", "Space", 0.0f, 1.0f, 0.0f },
    { "age", "Age", 0.01f, 1.0f, 0.01f },
} };
