#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <string>
#include <vector>

/** Small helpers shared by the properties (tests/fuzz/properties). */
namespace PropertySupport
{
    /** Reads an input from its start: a few bytes of choices, then the rest as it is. */
    class InputReader
    {
    public:
        InputReader (const std::uint8_t* data, size_t size) noexcept
            : bytes (data),
              remaining (size)
        {
        }

        /** The next byte, or 0 once the input is used up. */
        std::uint8_t byte() noexcept
        {
            if (remaining == 0)
                return 0;

            --remaining;
            return *bytes++;
        }

        /** The next `count` bytes (fewer if the input ends first). */
        std::string take (size_t count)
        {
            const auto n = count < remaining ? count : remaining;
            std::string taken (reinterpret_cast<const char*> (bytes), n);
            bytes += n;
            remaining -= n;
            return taken;
        }

        std::string rest() { return take (remaining); }

    private:
        const std::uint8_t* bytes;
        size_t remaining;
    };

    /** A file's bytes, or an empty block. */
    inline juce::MemoryBlock contentsOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    /** A short printable form of some bytes, for a broken property's message. */
    inline std::string printable (const void* data, size_t size, size_t atMost = 80)
    {
        std::string text;
        const auto* bytes = static_cast<const unsigned char*> (data);

        for (size_t i = 0; i < size && i < atMost; ++i)
        {
            if (bytes[i] >= 32 && bytes[i] < 127 && bytes[i] != '\\')
                text += (char) bytes[i];
            else
                text += "\\x" + juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2).toStdString();
        }

        return size > atMost ? text + "..." : text;
    }

    /** File names for a broken property's message: each printable, separated by commas. */
    inline std::string joinedNames (const std::vector<std::string>& names)
    {
        std::string text;

        for (const auto& name : names)
            text += (text.empty() ? "" : ", ") + printable (name.data(), name.size(), 40);

        return text;
    }

    /** Where two blocks first differ, with a little of each from there, for a message. */
    inline std::string difference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        // Two state blobs: their texts, past the lengths.
        const auto isBlob = [] (const juce::MemoryBlock& m) { return m.getSize() > 8 && std::memcmp (m.getData(), "VC2!", 4) == 0; };
        size_t at = isBlob (a) && isBlob (b) ? 8 : 0;

        while (at < a.getSize() && at < b.getSize() && a[at] == b[at])
            ++at;

        const auto from = at > 20 ? at - 20 : 0;
        return "from byte " + std::to_string (at) + ": \"" + printable (static_cast<const char*> (a.getData()) + from, a.getSize() - from, 60) + "\" against \""
             + printable (static_cast<const char*> (b.getData()) + from, b.getSize() - from, 60) + "\"";
    }

    /** A VST3 component state as the framework's wrapper writes it
        (JuceVST3Component::getStateInformation): the processor's blob, 8 zero bytes, the
        wrapper's value tree with its bypass flag, the tree's size as 8 little-endian bytes and
        "JUCEPrivateData". */
    inline juce::MemoryBlock asTheVst3WrapperWrites (const juce::MemoryBlock& blob, bool bypassed)
    {
        juce::MemoryOutputStream out;
        out.write (blob.getData(), blob.getSize());
        out.writeInt64 (0);

        juce::ValueTree wrapperData ("JUCEPrivateData");
        wrapperData.setProperty ("Bypass", bypassed, nullptr);
        juce::MemoryOutputStream tree;
        wrapperData.writeToStream (tree);

        out.write (tree.getData(), tree.getDataSize());
        out.writeInt64 ((juce::int64) tree.getDataSize());
        out << "JUCEPrivateData";
        return out.getMemoryBlock();
    }
}
