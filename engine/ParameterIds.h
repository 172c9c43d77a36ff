#pragma once

/** The IDs of the five parameters, used by the tree, the listeners, the knobs and the saved state. */
namespace ParameterIds
{
    inline constexpr const char* gain  = "gain";
    inline constexpr const char* time  = "time";
    inline constexpr const char* color = "color";
    inline constexpr const char* space = "space";
    inline constexpr const char* age   = "age";
}
