/*
 * Sends settings texts through SettingsDocument::read and checks which values survive, which
 * documents are refused whole, and what SettingsDocument::write makes of the survivors. Small
 * helpers build the XML text and turn it into the bytes that read takes. In the table test an
 * accepted row goes through read, write and read again, so it covers both directions. The second
 * test looks at the report of dropped values instead.
 */
#include "state/StateLimits.h"
#include "state/MarkupScan.h"
#include "state/SettingsDocument.h"
#include "state/StateBlob.h"

#include <gtest/gtest.h>

// The standalone's settings door: only the keys the program writes come through, each checked
// before the framework parses it again; what it writes reads back within the same bounds.

namespace
{
    // The block ends with the last character: getNumBytesAsUTF8 leaves out the terminating zero,
    // so "settings" gives 8 bytes and the reader has only the size to find the end.
    juce::MemoryBlock textOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // XmlElement escapes the text as it writes it, so markup such as <DEVICESETUP/> stays one
    // attribute value and does not become a child element. The header is left out because several
    // results are joined inside one PROPERTIES root.
    juce::String value (const juce::String& name, const juce::String& text)
    {
        juce::XmlElement element ("VALUE");
        element.setAttribute ("name", name);
        element.setAttribute ("val", text);
        return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    // nested (2) gives <a><a></a></a>.
    juce::String nested (int levels)
    {
        return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
    }
}

TEST (SettingsDocument, KeepsOnlyTheKnownValuesThatPassTheStateRules)
{
    // Put beside the bad values in many rows, to show that a refused value is dropped alone and
    // does not take its neighbours with it.
    const auto state = value ("filterState", "12.ABCDEFGHIJKLMNOP");
    const juce::String manyValues = []
    {
        // The names run from v0 to v99999 without a repeat, so these values are refused as unknown
        // and not as duplicates.
        juce::MemoryOutputStream out;

        for (int i = 0; i < 100000; ++i)
            out << "<VALUE name=\"v" << i << "\" val=\"\"/>";

        return out.toString();
    }();

    const struct
    {
        const char* name;
        juce::String text;
        // Whether the document as a whole is accepted. A document can be read and still lose
        // values; the names that should remain are in kept, in any order.
        bool read;
        juce::StringArray kept;
    } rows[] = {
        { "what the program writes",
          "<PROPERTIES>" + state + value ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>") + value ("windowX", "10") + value ("windowY", "20")
              + value ("shouldMuteInput", "1") + value ("lastStateFile", "/home/\xc3\xa9/s.state") + "</PROPERTIES>",
          true,
          { "filterState", "audioSetup", "windowX", "windowY", "shouldMuteInput", "lastStateFile" } },
        { "an XML value as an element, as the framework wrote it",
          "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP/></VALUE></PROPERTIES>",
          true,
          { "audioSetup" } },
        { "100,000 unknown values", "<PROPERTIES>" + state + manyValues + "</PROPERTIES>", true, { "filterState" } },
        { "an escaped audio setup nesting 34 levels", "<PROPERTIES>" + state + value ("audioSetup", nested (34)) + "</PROPERTIES>", true, { "filterState" } },
        { "as deep as allowed", "<PROPERTIES>" + value ("audioSetup", nested (StateLimits::maximumNesting)) + "</PROPERTIES>", true, { "audioSetup" } },
        { "an internal entity in a value",
          "<PROPERTIES>" + state + value ("audioSetup", "<!DOCTYPE a [<!ENTITY e \"xx\">]><a b=\"&e;\"/>") + "</PROPERTIES>",
          true,
          { "filterState" } },
        { "an oversized window position",
          "<PROPERTIES>" + state + value ("windowX", juce::String::repeatedString ("1", 100)) + "</PROPERTIES>",
          true,
          { "filterState" } },
        { "a value twice", "<PROPERTIES>" + value ("windowX", "1") + value ("windowX", "2") + "</PROPERTIES>", true, { "windowX" } },
        { "a document type", "<!DOCTYPE PROPERTIES [<!ENTITY e \"x\">]><PROPERTIES>" + state + "</PROPERTIES>", false, {} },
        { "nested 200,000 levels deep", "<PROPERTIES>" + nested (200000) + "</PROPERTIES>", false, {} },
        { "dear references", "<PROPERTIES><VALUE name=\"x\" val=\"" + juce::String::repeatedString ("&amp;", 300000) + "\"/></PROPERTIES>", false, {} },
        { "not settings", "<STATE/>", false, {} },
        { "not XML", "settings", false, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::String whyNot;
        const auto contents = SettingsDocument::read (textOf (row.text), whyNot);
        // Stops the test on a mismatch, because the code below relies on contents agreeing with
        // the row.
        ASSERT_EQ (contents.has_value(), row.read) << whyNot;

        if (! contents)
        {
            // whyNot is new for each row, so a reason left by an earlier row cannot satisfy this.
            EXPECT_TRUE (whyNot.isNotEmpty());
            continue;
        }

        // Sorted copies: contents->values keeps its own order and is compared again below.
        auto kept = contents->values.getAllKeys();
        auto expected = row.kept;
        kept.sort (false);
        expected.sort (false);
        EXPECT_EQ (kept.joinIntoString (","), expected.joinIntoString (","));

        // What is written of it reads back whole, within the bounds of a state.
        const auto written = SettingsDocument::write (contents->values);
        const auto markup = MarkupScan::of (static_cast<const char*> (written.getData()), written.getSize());
        // PROPERTIES around VALUE makes two levels. An audio setup that came as a child element,
        // or nests to the limit, must not add to them when written.
        EXPECT_LE (markup.deepestNesting, 2);
        EXPECT_LE (markup.referenceWork, StateLimits::maximumReferenceWork);
        const auto again = SettingsDocument::read (written, whyNot);
        ASSERT_TRUE (again.has_value()) << whyNot;
        EXPECT_EQ (again->values, contents->values);
        // Nothing that write puts out may be refused by read, or a setting would be lost at the
        // next start.
        EXPECT_TRUE (again->dropped.isEmpty()) << again->dropped.joinIntoString ("; ");
    }
}

TEST (SettingsDocument, NamesWhatItDropsAndCountsTheRest)
{
    juce::MemoryOutputStream out;
    out << "<PROPERTIES>";

    for (int i = 0; i < 1000; ++i)
        out << value ("unknown" + juce::String (i), "x");

    out << "</PROPERTIES>";
    juce::String whyNot;
    const auto contents = SettingsDocument::read (textOf (out.toString()), whyNot);
    ASSERT_TRUE (contents.has_value()) << whyNot;
    // A document holding nothing but unknown values is still read; it just yields no values.
    EXPECT_TRUE (contents->values.getAllKeys().isEmpty());
    EXPECT_TRUE (contents->dropped[0].contains ("\"unknown0\" because it is not a setting of this program")) << contents->dropped[0];
    // Of the 1000 values 995 are only counted, which leaves five outside the count, so a huge
    // document cannot make a huge report.
    EXPECT_TRUE (contents->dropped.joinIntoString ("; ").contains ("995 more values")) << contents->dropped.joinIntoString ("; ");
}
