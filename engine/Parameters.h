#pragma once

#include <array>
#include <string_view>

/** The IDs of the five parameters, used by the tree, the listeners, the knobs and the saved state. */
namespace ParameterIds
{
    inline constexpr const char* gain = "gain";
    inline constexpr const char* time = "time";
    inline constexpr const char* color = "color";
    inline constexpr const char* space = "space";
    inline constexpr const char* age = "age";
}

/** What a parameter's values measure: decibels, a scale factor where 1 is unity, or nothing a
    unit names (a control that moves several things at once). A screen reader speaks "dB" after a
    level; the LV2 description gives hosts the unit. */
enum class ParameterUnit
{
    none,
    decibels,
    factor
};

/** One parameter: its ID, the name a host shows, its range and default in real units, and its
    unit. Every range is linear on a grid of 0.01. */
struct ParameterInfo
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    ParameterUnit unit;
};

/** The five parameters in the order of the processor's parameter list. The parameter layout,
    the renderer's --set and --help, the editor and the tests all read them from here. */
inline constexpr std::array<ParameterInfo, 5> parameterTable { {
    { ParameterIds::gain, "Output Gain", -70.0f, 12.0f, 0.0f, ParameterUnit::decibels },
    { ParameterIds::time, "Time", 0.01f, 1.0f, 0.01f, ParameterUnit::none },
    { ParameterIds::color, "Color", 1.0f, 20.0f, 1.0f, ParameterUnit::factor },
    { ParameterIds::space, "Space", 0.0f, 1.0f, 0.0f, ParameterUnit::factor },
    { ParameterIds::age, "Age", 0.01f, 1.0f, 0.01f, ParameterUnit::none },
} };

/** The row of the parameter with exactly this ID, or null. */
constexpr const ParameterInfo* findParameter (std::string_view id) noexcept
{
    for (const auto& row : parameterTable)
        if (id == row.id)
            return &row;

    return nullptr;
}

/** The default of the parameter with exactly this ID; a compile error when used in a constant
    expression with an unknown ID. */
constexpr float defaultValueOf (std::string_view id)
{
    const auto* row = findParameter (id);
    return row != nullptr ? row->defaultValue : throw "no parameter has this ID";
}
