/*
 * Turns text into a 64-bit integer or a finite double, and gives an empty optional when the C
 * conversion stops before the end of the text or reports a range error.
 */
#include "NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
    // strtoll and strtod skip leading blanks, which a strict reading does not allow.
    bool startsLikeANumber (const std::string& text)
    {
        return ! text.empty() && ! std::isspace (static_cast<unsigned char> (text.front()));
    }
}

namespace NumberText
{
    std::optional<juce::int64> parseInteger (const juce::String& text)
    {
        const auto s = text.toStdString();

        if (! startsLikeANumber (s))
            return {};

        char* end = nullptr;
        // The C functions set errno on a range error but never clear it, so a leftover ERANGE
        // would refuse a good number.
        errno = 0;
        const auto value = std::strtoll (s.c_str(), &end, 10);

        if (errno == ERANGE || end != s.c_str() + s.size())
            return {};

        return static_cast<juce::int64> (value);
    }

    std::optional<double> parseReal (const juce::String& text)
    {
        const auto s = text.toStdString();

        if (! startsLikeANumber (s))
            return {};

        char* end = nullptr;
        errno = 0;
        const auto value = std::strtod (s.c_str(), &end);

        // strtod reads "inf" and "nan" without a range error, so finiteness needs its own test.
        if (errno == ERANGE || end != s.c_str() + s.size() || ! std::isfinite (value))
            return {};

        return value;
    }
}
