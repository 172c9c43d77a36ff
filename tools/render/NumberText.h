#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** Numbers typed on a command line, read strictly: the whole text must be the number, with no
    blanks around it, no unit after it and nothing that overflows. */
namespace NumberText
{
    /** A decimal whole number that fits in 64 bits (an optional sign, then digits). */
    std::optional<juce::int64> parseInteger (const juce::String& text);

    /** A finite decimal number, such as 3, -0.5 or 2.5e-1; not nan or inf. */
    std::optional<double> parseReal (const juce::String& text);
}
