/*
 * Feeds literal strings to the markup scanner and the text decoder and compares what comes back.
 * MarkupScan::of takes a pointer and a length and returns counts and flags, so broken markup such
 * as unclosed or stray tags still gives numbers to check. StateText::decode instead returns either
 * the whole blob or no value. The cases sit in tables whose row name is reported when one fails.
 */
#include "state/StateLimits.h"
#include "state/MarkupScan.h"
#include "state/StateBlob.h"
#include "state/StateText.h"

#include <gtest/gtest.h>
#include <cstring>

// Depth counts open elements, and a self-closing one adds none: the PARAM inside APVTS leaves it
// at 1. Markup inside quotes counts for nothing, so the "quoted markup" row has two elements, a
// and d. Stray end tags must not push the depth below zero, or the two ahead of <a><b> would hide
// its depth of 2.
TEST (MarkupScan, CountsElementsAndAttributesAndSkipsWhatIsNotMarkup)
{
    struct Row
    {
        const char* name;
        const char* text;
        int depth, elements, attributes;
        // True for a DOCTYPE, not for the <?xml ...?> line, whose version is not counted as an
        // attribute either.
        bool declaration;
    };
    const Row rows[] = {
        { "state", "<?xml version=\"1.0\"?> <APVTS><PARAM id=\"a\" value=\"1\"/></APVTS>", 1, 2, 2, false },
        { "nested", "<a><b><c></c></b></a>", 3, 3, 0, false },
        { "quoted markup", "<a x=\"<b><c>\" y='/>'><d/></a>", 1, 2, 2, false },
        { "references", "<a x=\"&amp;&lt;\" y='&#65;'>&amp;&amp;&amp;</a>", 1, 1, 2, false },
        { "comment", "<a><!-- <b><c><!DOCTYPE d> --></a>", 1, 1, 0, false },
        { "cdata", "<a><![CDATA[<b><c><!ENTITY e>]]></a>", 1, 1, 0, false },
        { "doctype", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", 1, 1, 0, true },
        { "unclosed", "<a><b><c>", 3, 3, 0, false },
        { "stray end tags", "</x></x><a><b></b></a>", 2, 2, 0, false },
        { "no elements", "just text", 0, 0, 0, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto markup = MarkupScan::of (row.text, std::strlen (row.text));
        EXPECT_EQ (markup.deepestNesting, row.depth);
        EXPECT_EQ (markup.elements, row.elements);
        EXPECT_EQ (markup.attributes, row.attributes);
        EXPECT_EQ (markup.hasDeclaration, row.declaration);
    }
}

// Names match in any case (&QUOT; passes), while a number must stay within 0x10FFFF: &#x110000; is
// one too high. The nine-digit &#x000000041; is refused for its length although its value is in
// range.
TEST (MarkupScan, FlagsEveryAmpersandThatIsNotAWholeReference)
{
    const struct
    {
        const char* name;
        const char* text;
        // An ampersand in a tag but outside a quoted value sets malformedTag and leaves
        // unknownReference alone.
        bool unknownReference, malformedTag;
    } rows[] = {
        { "whole references in values and text", "<a x=\"&amp;&#65;\">&lt;&#xE9;&QUOT;</a>", false, false },
        { "unknown name in a value", "<a x=\"&nope;\"/>", true, false },
        { "unknown name in text", "<a>&nope;</a>", true, false },
        { "no ';' in text", "<a>fish & chips</a>", true, false },
        { "character reference cut short at the end", "<a>&#x", true, false },
        { "hexadecimal digits missing", "<a>&#x;</a>", true, false },
        { "beyond the last character", "<a>&#x110000;</a>", true, false },
        { "the character 0", "<a x=\"&#0;\"/>", true, false },
        { "more hexadecimal digits than the framework reads", "<a>&#x000000041;</a>", true, false },
        { "'&' inside a tag", "<a &b;/>", false, true },
        { "inside a comment or CDATA", "<a><!-- & --><![CDATA[&]]></a>", false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto markup = MarkupScan::of (row.text, std::strlen (row.text));
        EXPECT_EQ (markup.hasUnknownReference, row.unknownReference);
        EXPECT_EQ (markup.hasMalformedTag, row.malformedTag);
    }
}

TEST (StateText, DecodesOnlyWhatTheFrameworkWritesForABlobOfABoundedSize)
{
    // 9 characters, the zero and 6 more make 16 bytes, so the zero inside must survive the round
    // trip.
    const juce::MemoryBlock blob ("any bytes\0at all", 16);
    const auto written = blob.toBase64Encoding();

    const auto decoded = StateText::decode (written);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, blob);

    // With the zero byte that ends an LV2 host's string.
    const auto withZero = StateText::decode (written.toRawUTF8(), written.getNumBytesAsUTF8() + 1);
    ASSERT_TRUE (withZero.has_value());
    EXPECT_EQ (*withZero, blob);

    // Every byte value, so that every character of the alphabet is written, its last ('+') too.
    juce::MemoryBlock everyByte (256);

    for (int i = 0; i < 256; ++i)
        everyByte[i] = (char) i;

    const auto everyCharacter = everyByte.toBase64Encoding();
    ASSERT_TRUE (everyCharacter.containsChar ('+') && everyCharacter.containsChar ('.'));
    // In JUCE's alphabet the dot is also a data character, so the size ends at the first dot and
    // later ones belong to the data.
    const auto decodedEveryByte = StateText::decode (everyCharacter);
    ASSERT_TRUE (decodedEveryByte.has_value());
    EXPECT_EQ (*decodedEveryByte, everyByte);

    // Each character carries 6 bits and the count rounds up: 3 bytes are 24 bits, (24 + 5) / 6 = 4
    // characters.
    const auto largest = juce::String (StateLimits::maximumSize) + "." + juce::String::repeatedString ("A", ((int) StateLimits::maximumSize * 8 + 5) / 6);
    EXPECT_TRUE (StateText::decode (largest).has_value());

    struct Row
    {
        const char* name;
        juce::String text;
    };
    // "3.AAAA" would be well formed; several rows differ from it by a single character.
    const Row refused[] = {
        { "empty", "" },
        { "no dot", "AAAA" },
        { "no size", ".AAAA" },
        { "negative size", "-1.AB" },
        { "zero size", "0." },
        { "size with a sign", "+3.AAAA" },
        { "size too large", juce::String (StateLimits::maximumSize + 1) + ".AB" },
        { "size far too large", "99999999999999999999.AB" },
        { "fewer characters", "3.AAA" },
        { "more characters", "3.AAAAA" },
        { "characters not in the set", "3.A/A=" },
        { "size with spaces", " 3.AAAA" },
    };

    for (const auto& row : refused)
        EXPECT_FALSE (StateText::decode (row.text).has_value()) << row.name;

    EXPECT_FALSE (StateText::decode (nullptr, 0).has_value());
    // The length of 7 covers the inner zero, which is refused, unlike the single one at the end
    // accepted above.
    EXPECT_FALSE (StateText::decode ("3.AA\0AA", 7).has_value()) << "a zero inside";
}
