#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "tests/support/StateBlobs.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

// Whatever a host, a settings file or a preset hands to the processor, nothing may crash and,
// unless it is a valid state, nothing may change. The sanitizer builds run these too.

namespace
{
    class StateFuzz : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setParameter (processor, "gain", -3.0f);
            setParameter (processor, "color", 4.0f);
            processor.getStateInformation (before);
        }

        void expectUnchangedAfter (const void* data, int size)
        {
            processor.setStateInformation (data, size);
            juce::MemoryBlock after;
            processor.getStateInformation (after);
            ASSERT_EQ (after, before);
        }

        VelmoraAudioProcessor processor;
        juce::MemoryBlock before;
        juce::Random random { 12345 };
    };
}

TEST_F (StateFuzz, RandomBytes)
{
    for (int i = 0; i < 2000; ++i)
    {
        juce::MemoryBlock blob ((size_t) random.nextInt (300), true);

        for (size_t b = 0; b < blob.getSize(); ++b)
            blob[b] = (char) random.nextInt (256);

        // Half of them get the right magic, so the length and the text are exercised too.
        if (i % 2 == 0 && blob.getSize() >= 4)
            std::memcpy (blob.getData(), "VC2!", 4);

        expectUnchangedAfter (blob.getData(), (int) blob.getSize());
    }
}

TEST_F (StateFuzz, EveryTruncationAndEveryFlippedByteOfAValidBlob)
{
    // A blob with other values, so that a corruption that still parses would show as a change.
    VelmoraAudioProcessor other;
    setParameter (other, "space", 0.75f);
    juce::MemoryBlock valid;
    other.getStateInformation (valid);

    // Every cut inside the header or the text (cutting only the trailing zero still leaves a valid state).
    for (size_t size = 0; size + 1 < valid.getSize(); ++size)
    {
        processor.setStateInformation (valid.getData(), (int) size);
        ASSERT_FLOAT_EQ (parameterValue (processor, "space"), 0.0f) << size;
    }

    // A flipped byte may still leave a valid state (in the trailing zero, say); whatever is
    // applied must stay a legal value of each parameter.
    for (size_t i = 0; i < valid.getSize(); ++i)
    {
        auto copy = valid;
        copy[i] = (char) (copy[i] ^ 0xff);
        processor.setStateInformation (copy.getData(), (int) copy.getSize());

        for (auto* parameter : processor.getParameters())
            ASSERT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << i;
    }
}

TEST_F (StateFuzz, LengthsLargerThanTheBlobOrNegative)
{
    // A complete state whose stated length is wrong: too long means the blob was cut off.
    const std::string text = "<APVTS><PARAM id=\"gain\" value=\"5\"/></APVTS>";
    const juce::uint32 lengths[] = { 0u, 0x7fffffffu, 0x80000000u, 0xffffffffu, (juce::uint32) text.size() + 1, 1000000u };

    for (auto length : lengths)
    {
        SCOPED_TRACE (length);
        const auto blob = StateBlobs::around (text.data(), text.size(), length, false);
        expectUnchangedAfter (blob.getData(), (int) blob.getSize());
    }

    const auto exact = StateBlobs::around (text.data(), text.size(), (juce::uint32) text.size(), false);
    processor.setStateInformation (exact.getData(), (int) exact.getSize());
    EXPECT_FLOAT_EQ (parameterValue (processor, "gain"), 5.0f);
}

TEST_F (StateFuzz, TextThatIsNotUtf8)
{
    const char* texts[] = {
        "<APVTS><PARAM id=\"gain\" value=\"5\"/>\xff\xfe</APVTS>",
        "<APVTS><PARAM id=\"gain\" value=\"5\xc3\"/></APVTS>",
        "<APVTS><PARAM id=\"gain\" value=\"5\"/></APVTS>\xf0",   // a lead byte at the very end
        "\xed\xa0\x80<APVTS/>",
    };

    for (auto* text : texts)
    {
        const auto length = std::strlen (text);
        const auto blob = StateBlobs::around (text, length, (juce::uint32) length, false);   // no trailing zero: nothing may read past the end
        expectUnchangedAfter (blob.getData(), (int) blob.getSize());
    }
}

namespace
{
    /** A well-formed state whose first PARAM (gain 5) holds `depth` levels of PARAMs. */
    juce::MemoryBlock nestedState (int depth)
    {
        std::string text ("<APVTS>");

        for (int i = 0; i < depth; ++i)
            text += "<PARAM id=\"gain\" value=\"5\">";

        for (int i = 0; i < depth; ++i)
            text += "</PARAM>";

        text += "</APVTS>";
        return StateBlobs::around (text.data(), text.size(), (juce::uint32) text.size(), true);
    }
}

TEST_F (StateFuzz, DeeplyNestedXml)
{
    for (int depth : { 40, 1000, 200000 })
    {
        SCOPED_TRACE (depth);
        const auto blob = nestedState (depth);
        expectUnchangedAfter (blob.getData(), (int) blob.getSize());
    }

    // A shallow one is an ordinary state and is applied.
    const auto shallow = nestedState (3);
    processor.setStateInformation (shallow.getData(), (int) shallow.getSize());
    EXPECT_FLOAT_EQ (parameterValue (processor, "gain"), 5.0f);
}

TEST_F (StateFuzz, NullDataAndNegativeSize)
{
    expectUnchangedAfter (nullptr, 100);
    expectUnchangedAfter (before.getData(), -5);
}
