#include "state/StateLimits.h"
#include "tests/support/StateBlobs.h"
#include "state/MarkupScan.h"
#include "state/StateBlob.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>
#include <cstring>

// The framework's reader copies an attribute value once per character reference in it, so the
// state door bounds references times length, counted in the form the processor writes back.
// The cost is counted by the door's own scan; how long it takes is the benchmarks' business.

namespace
{
    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    const juce::String allFive ("<PARAM id=\"age\" value=\"0.4\"/><PARAM id=\"color\" value=\"5.5\"/><PARAM id=\"gain\" value=\"-6.5\"/>"
                                "<PARAM id=\"space\" value=\"0.25\"/><PARAM id=\"time\" value=\"0.3\"/>");

    MarkupScan scanOf (const juce::MemoryBlock& blob)
    {
        const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
        return MarkupScan::of (static_cast<const char*> (blob.getData()) + 8, length);
    }

    MarkupScan scanOf (const char* text)
    {
        return MarkupScan::of (text, std::strlen (text));
    }

    /** `count` attributes on the root, each holding `value`. */
    juce::String attributes (int count, const juce::String& value)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < count; ++i)
            out << " a" << i << "=\"" << value << "\"";

        return out.toString();
    }

    juce::String repeated (const char* text, int times)
    {
        return juce::String::repeatedString (juce::String::fromUTF8 (text), times);
    }
}

TEST (MarkupScan, CountsTheWorkOfReadingReferencesInTheFormWrittenBack)
{
    const struct
    {
        const char* name;
        const char* text;
        std::uint64_t references, work;
    } rows[] = {
        { "plain values", "<a x=\"abc 1.5\" y='-2'/>", 0, 0 },
        // x: "&" (5 bytes) and "<" (4) written as references: 2 x 9; y: "A" is written plain.
        { "named and numeric", "<a x=\"&amp;&lt;\" y='&#65;'/>", 2, 18 },
        // One character written as "&#233;" and three plain: 1 x 9, however it was read.
        { "raw non-ASCII", "<a x=\"\xc3\xa9xyz\"/>", 1, 9 },
        { "the same as a reference", "<a x=\"&#233;xyz\"/>", 1, 9 },
        { "hexadecimal", "<a x=\"&#xE9;xyz\"/>", 1, 9 },
        // Control characters and quotes are written as references too.
        { "line break and quote", "<a x='\n\"'/>", 2, 22 },
        // Each value on its own: 1 x 5 + 2 x 10.
        { "per value", "<a x=\"&amp;\"><b y=\"&amp;&amp;\"/></a>", 3, 25 },
        // Text content is read by a stream that grows as needed: no work counted.
        { "text content", "<a>&amp;&amp;&#233;</a>", 0, 0 },
        { "unknown reference", "<a x=\"&nope;\"/>", 1, 60 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto markup = scanOf (row.text);
        EXPECT_EQ (markup.references, row.references);
        EXPECT_EQ (markup.referenceWork, row.work);
    }
}

TEST (StateReadingCost, SixteenMegabyteStatesAreReadOnlyWhenTheirWorkIsBoundedAndComeBackNoDearer)
{
    // The largest plain value that leaves room for the rest of the state in 16 MB.
    const auto pad = [] (int reserved) { return juce::String::repeatedString ("x", (int) StateLimits::maximumSize - 2000 - reserved); };

    // As many references as the bound allows at the end of that value (each 5 bytes written).
    const auto atTheBound = (int) (StateLimits::maximumReferenceWork / StateLimits::maximumSize);

    const struct
    {
        const char* name;
        juce::String text;
        bool accepted;
    } rows[] = {
        { "3 M &amp; in one attribute", header + "<APVTS note=\"" + repeated ("&amp;", 3000000) + "\">" + allFive + "</APVTS>", false },
        { "2.6 M &#233; in one attribute", header + "<APVTS note=\"" + repeated ("&#233;", 2600000) + "\">" + allFive + "</APVTS>", false },
        { "2.6 M raw \xc3\xa9, written back as references", header + "<APVTS note=\"" + repeated ("\xc3\xa9", 2600000) + "\">" + allFive + "</APVTS>", false },
        { "references spread over 4080 attributes", header + "<APVTS" + attributes (4080, repeated ("&amp;", 780)) + ">" + allFive + "</APVTS>", false },
        { "3 M references in text content", header + "<APVTS>" + allFive + repeated ("&amp;", 3000000) + "</APVTS>", true },
        { "a few references in each of 4000 attributes beside 16 MB of text",
          header + "<APVTS" + attributes (4000, repeated ("&amp;&#233;", 4)) + " pad=\"" + pad (4000 * 60) + "\">" + allFive + "</APVTS>", true },
        { "references at the end of the longest value, up to the bound",
          header + "<APVTS note=\"" + pad (atTheBound * 5) + repeated ("&amp;", atTheBound) + "\">" + allFive + "</APVTS>", true },
        { "twice as many references there",
          header + "<APVTS note=\"" + pad (atTheBound * 5) + repeated ("&amp;", atTheBound * 2) + "\">" + allFive + "</APVTS>", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto input = StateBlobs::around (row.text);
        ASSERT_LE (input.getSize(), StateLimits::maximumSize);

        VelmoraAudioProcessor processor;
        const auto result = processor.restoreState (input.getData(), input.getSize());
        ASSERT_EQ (result.wasOk(), row.accepted) << result.getErrorMessage();

        if (! row.accepted)
        {
            EXPECT_TRUE (result.getErrorMessage().contains ("references")) << result.getErrorMessage();
            continue;
        }

        juce::MemoryBlock written;
        processor.getStateInformation (written);
        const auto first = scanOf (input), again = scanOf (written);
        EXPECT_LE (first.referenceWork, StateLimits::maximumReferenceWork);
        EXPECT_LE (again.referenceWork, first.referenceWork);
        EXPECT_LE (again.references, first.references);

        VelmoraAudioProcessor second;
        EXPECT_TRUE (second.restoreState (written.getData(), written.getSize()).wasOk());
    }
}

TEST (StateReadingCost, NonAsciiTextWrittenBackAsReferencesCostsWhatItWasCountedAt)
{
    // Read as raw characters (one run, no references), written as "&#233;" and "&#8364;": the
    // door counted them as references from the start, so the second read is no dearer.
    const auto input = StateBlobs::around (header + "<APVTS" + attributes (100, repeated ("\xc3\xa9\xe2\x82\xac", 100)) + ">" + allFive + "</APVTS>");

    VelmoraAudioProcessor processor;
    ASSERT_TRUE (processor.restoreState (input.getData(), input.getSize()).wasOk());
    juce::MemoryBlock written;
    processor.getStateInformation (written);

    const auto first = scanOf (input), again = scanOf (written);
    EXPECT_EQ (first.references, 100u * 200u);
    EXPECT_GT (written.getSize(), input.getSize());   // really written as references
    EXPECT_EQ (again.references, first.references);
    EXPECT_LE (again.referenceWork, first.referenceWork);
}
