#include "state/StateText.h"
#include "state/StateLimits.h"
#include "state/StateBlob.h"

#include <algorithm>
#include <cstring>

namespace
{
    // The framework's base-64 alphabet, in the order of the values the characters stand for.
    constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    bool isInAlphabet (char c) noexcept
    {
        return c != 0 && std::strchr (alphabet, c) != nullptr;
    }
}

namespace StateText
{
    std::optional<juce::MemoryBlock> decode (const char* text, size_t numBytes)
    {
        if (text == nullptr)
            return {};

        if (numBytes > 0 && text[numBytes - 1] == 0)
            --numBytes;

        // The size: at most as many digits as the largest size has.
        constexpr size_t maximumDigits = 8;
        size_t digits = 0;
        size_t size = 0;

        while (digits < numBytes && digits <= maximumDigits && juce::CharacterFunctions::isDigit (text[digits]))
            size = size * 10 + (size_t) (text[digits++] - '0');

        if (digits == 0 || digits > maximumDigits || digits >= numBytes || text[digits] != '.')
            return {};

        if (size == 0 || size > StateLimits::maximumSize)
            return {};

        // Six bits per character, the last one padded.
        const auto* characters = text + digits + 1;
        const auto numCharacters = numBytes - digits - 1;

        if (numCharacters != (size * 8 + 5) / 6 || ! std::all_of (characters, characters + numCharacters, isInAlphabet))
            return {};

        juce::MemoryBlock blob;

        if (! blob.fromBase64Encoding (juce::String (text, numBytes)) || blob.getSize() != size)
            return {};

        return blob;
    }

    std::optional<juce::MemoryBlock> decode (const juce::String& text)
    {
        return decode (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}
