#pragma once

#include "engine/Parameters.h"

#include <array>
#include <string_view>

/** A named starting point: the five parameter values, in real units and in the order of
    parameterTable (gain, time, color, space, age). The processor knows nothing of these sounds;
    the build writes each one as a preset file, an LV2 preset and a VST3 preset
    (tools/sounds), so that every form holds exactly the state the synth saves for them. */
struct FactorySound
{
    const char* name;          // what hosts and the load dialog show; also the preset file's name
    const char* description;   // one line
    std::array<float, parameterTable.size()> values;
};

/** The factory sounds, each held to one level: a C major triad held for two seconds peaks at or
    below -1 dBFS (tests/sounds checks it, and that no two sound alike). */
inline constexpr std::array<FactorySound, 12> factorySounds { {
    //                                                                                       gain  time  color space age
    { "Clean Sine", "Plain sine voices with a soft attack and no effect: the synth itself", { 0.0f, 0.2f, 1.0f, 0.0f, 0.01f } },
    { "Soft Pad", "A slow, warm swell in a gentle room, for held chords", { -1.0f, 0.52f, 1.5f, 0.35f, 0.1f } },
    { "Far Away", "A slow pad heard through a wall: muffled and hazy, with a faint hiss", { 3.0f, 0.6f, 1.2f, 0.45f, 0.7f } },
    { "Glass Bells", "Short bright chimes with an echo that rings on", { 4.0f, 0.06f, 4.0f, 0.45f, 0.01f } },
    { "Music Box", "Tiny pure plinks in a small room", { 1.0f, 0.03f, 1.0f, 0.25f, 0.01f } },
    { "Warm Organ", "Steady, lightly driven tones that hold as long as the keys", { -4.0f, 0.45f, 2.5f, 0.15f, 0.01f } },
    { "Echo Lead", "A driven lead whose notes come back every half second", { -1.0f, 0.2f, 4.0f, 0.4f, 0.05f } },
    { "Square Lead", "Hard-clipped, hollow and buzzy, for lines that cut through", { 10.0f, 0.12f, 20.0f, 0.1f, 0.01f } },
    { "Round Bass", "A short, thick note for bass lines; play it low", { 7.0f, 0.1f, 5.0f, 0.0f, 0.01f } },
    { "Old Radio", "Distorted and narrow, with hiss, as from a small speaker", { 8.0f, 0.3f, 6.0f, 0.0f, 0.85f } },
    { "Dusty Tape", "Worn and soft-edged, with some hiss and a short room", { -2.5f, 0.35f, 2.0f, 0.25f, 0.55f } },
    { "Canyon Echo", "Short notes that echo on and on", { 3.0f, 0.1f, 1.5f, 0.8f, 0.05f } },
} };

namespace FactorySoundRules
{
    /** A value the parameter takes as it is: within its range and on its 0.01 grid (the parameter
        would silently move any other, and the files would then not hold the table's value). */
    constexpr bool takenAsItIs (float value, const ParameterInfo& parameter)
    {
        const auto steps = ((double) value - (double) parameter.minimum) * 100.0;
        const auto nearest = (double) (long long) (steps + 0.5);
        const auto offGrid = steps > nearest ? steps - nearest : nearest - steps;
        return value >= parameter.minimum && value <= parameter.maximum && offGrid < 1.0e-3;
    }

    /** A name that is a file name everywhere and a label that needs no escaping: letters, digits
        and single spaces inside, 1 to 32 characters. */
    constexpr bool isPlainName (std::string_view name)
    {
        if (name.empty() || name.size() > 32 || name.front() == ' ' || name.back() == ' ')
            return false;

        for (size_t i = 0; i < name.size(); ++i)
        {
            const auto c = name[i];
            const auto letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');

            if (! letterOrDigit && ! (c == ' ' && name[i - 1] != ' '))
                return false;
        }

        return true;
    }

    /** A description that is one line of plain text, which a Turtle string holds as it is. */
    constexpr bool isPlainLine (std::string_view text)
    {
        for (const auto c : text)
            if (c < ' ' || c > '~' || c == '"' || c == '\\')
                return false;

        return ! text.empty();
    }

    /** The same name but for the case of its letters: the same file on Windows, the same LV2 URI. */
    constexpr bool sameIgnoringCase (std::string_view a, std::string_view b)
    {
        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };

        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
            if (lower (a[i]) != lower (b[i]))
                return false;

        return true;
    }

    constexpr bool allSoundsAreUsable()
    {
        for (size_t i = 0; i < factorySounds.size(); ++i)
        {
            const auto& sound = factorySounds[i];

            if (! isPlainName (sound.name) || ! isPlainLine (sound.description))
                return false;

            for (size_t p = 0; p < parameterTable.size(); ++p)
                if (! takenAsItIs (sound.values[p], parameterTable[p]))
                    return false;

            for (size_t j = 0; j < i; ++j)
                if (sameIgnoringCase (sound.name, factorySounds[j].name))
                    return false;
        }

        return true;
    }
}

static_assert (FactorySoundRules::allSoundsAreUsable(),
               "every factory sound needs a plain name of its own, a description, and values that its parameters take as they are");
