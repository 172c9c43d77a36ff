/*
 * Checks how a processor writes its state to a binary blob and what it takes back from one. Most
 * tests move a source processor off its defaults, take its blob or build one around hand-written
 * XML, and pass it to a second processor whose five parameters are then compared. Input that is
 * refused must leave all five alone, while input that is accepted may still have single values
 * clamped, snapped or replaced by defaults. Several tests save again after a restore, as the next
 * blob must be complete whatever the last one lacked. The last test covers the processor's fixed
 * description and its bus layouts.
 */
#include "tests/support/ProcessorAccess.h"
#include "tests/support/ExpectedParameters.h"
#include "tests/support/Rendering.h"
#include "tests/support/StateBlobs.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock stateOf (VelmoraAudioProcessor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    // Cuts the XML out of a blob: 8 bytes of header come before it and one zero byte after it, so
    // a blob of 300 bytes holds 291 bytes of text. The blob must have at least 9 bytes, or the
    // length turns negative.
    juce::String textOf (const juce::MemoryBlock& blob)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    }

    // The braced lists in these tests fill the fields by position, so their order is gain, time,
    // color, space, age. The XML of a fresh state has another order, by name.
    struct Values
    {
        float gain, time, color, space, age;
    };

    Values valuesOf (VelmoraAudioProcessor& p)
    {
        return { parameterValue (p, "gain"), parameterValue (p, "time"), parameterValue (p, "color"), parameterValue (p, "space"), parameterValue (p, "age") };
    }

    // Uses EXPECT and not ASSERT, so one wrong parameter does not hide the others in the report.
    void expectValues (VelmoraAudioProcessor& p, const Values& v)
    {
        const auto actual = valuesOf (p);
        EXPECT_NEAR (actual.gain, v.gain, 1e-6f);
        EXPECT_NEAR (actual.time, v.time, 1e-6f);
        EXPECT_NEAR (actual.color, v.color, 1e-6f);
        EXPECT_NEAR (actual.space, v.space, 1e-6f);
        EXPECT_NEAR (actual.age, v.age, 1e-6f);
    }

    // Relies on expectedParameters listing the parameters in the order of the fields of Values.
    const Values defaults { expectedParameters[0].defaultValue, expectedParameters[1].defaultValue, expectedParameters[2].defaultValue,
                            expectedParameters[3].defaultValue, expectedParameters[4].defaultValue };
    // Each value differs from its default, so a parameter that was not restored cannot pass for
    // one that was.
    const Values moved { -6.5f, 0.3f, 5.5f, 0.25f, 0.4f };

    void moveAll (VelmoraAudioProcessor& p, const Values& v)
    {
        setParameter (p, "gain", v.gain);
        setParameter (p, "time", v.time);
        setParameter (p, "color", v.color);
        setParameter (p, "space", v.space);
        setParameter (p, "age", v.age);
    }
}

TEST (ProcessorState, FreshBlobHasTheFrameworkLayoutAndOneLineOfXml)
{
    VelmoraAudioProcessor processor;
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    // Guards the reads below: the header takes 8 bytes and the terminator one, and the size less 9
    // must not wrap round.
    ASSERT_GT (blob.getSize(), 9u);
    // The marker is compared byte by byte, so the check does not depend on the byte order of the
    // machine.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length counts the text alone, without the 8 bytes of header and the closing zero, and is
    // stored with its lowest byte first on every platform.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = textOf (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <APVTS>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // The children are sorted by id, which is neither the order of Values nor that of
    // expectedParameters.
    const char* order[] = { "age", "color", "gain", "space", "time" };
    // 0.01f is meant as a float: the state holds the parameter's float widened to double, about
    // 0.0099999998, and the strict comparison below would reject the double 0.01.
    const double values[] = { 0.01f, 1.0, 0.0, 0.0, 0.01f };
    ASSERT_EQ (xml->getNumChildElements(), 5);

    for (int i = 0; i < 5; ++i)
    {
        const auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id"), order[i]);
        EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("value"), values[i]);
    }
}

TEST (ProcessorState, RestoresEveryParameterAndItsListeners)
{
    VelmoraAudioProcessor source;
    moveAll (source, moved);
    const auto blob = stateOf (source);

    VelmoraAudioProcessor target;
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    expectValues (target, moved);

    // Every listener took its value: the restored processor sounds exactly like the source.
    const auto sound = [] (VelmoraAudioProcessor& p)
    {
        // Both processors need the same seed, or their noise would differ and the exact comparison
        // of samples would fail for a reason that has nothing to do with the state.
        p.setNoiseSeed (4);
        p.prepareToPlay (48000.0, 512);
        return render (p, 24000, 512, { noteOn (0, 60), noteOn (0, 67), noteOff (12000, 60) });
    };

    const auto expected = sound (source);
    // Plays the notes again on the second processor. A parameter that reads back correctly but
    // never reached the part that makes the sound would show up here as a differing sample.
    const auto actual = sound (target);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}

TEST (ProcessorState, RootNameMatchesRegardlessOfCaseOnly)
{
    VelmoraAudioProcessor source;
    moveAll (source, moved);
    const auto text = textOf (stateOf (source));

    struct Row
    {
        const char* root;
        bool restores;
    };
    // "APVTS2" begins with the right name, so it shows that the whole name has to match and not
    // just its start.
    const Row rows[] = { { "APVTS", true }, { "apvts", true }, { "Apvts", true }, { "STATE", false }, { "APVTS2", false } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.root);
        // The opening and the closing tag are changed together. With only one changed, the XML
        // would be malformed and refused for that, whatever the rule for the root name.
        const auto renamed = text.replace ("<APVTS>", juce::String ("<") + row.root + ">").replace ("</APVTS>", juce::String ("</") + row.root + ">");
        const auto blob = StateBlobs::around (renamed);
        VelmoraAudioProcessor target;
        target.setStateInformation (blob.getData(), (int) blob.getSize());
        expectValues (target, row.restores ? moved : defaults);
    }
}

TEST (ProcessorState, InvalidBlobsChangeNothing)
{
    VelmoraAudioProcessor source;
    moveAll (source, moved);
    const auto good = stateOf (source);

    struct Row
    {
        const char* name;
        // A function and not a finished block, so each row builds its blob when its turn comes.
        std::function<juce::MemoryBlock()> make;
    };
    // The rows that alter bytes work on a copy, as `good` is shared by reference. The truncated
    // row keeps its header, so its length field promises more text than follows.
    const Row rows[] = {
        { "first byte changed",
          [&]
          {
              auto b = good;
              // Flips the lowest bit, turning 0x56 into 0x57: a single wrong bit in the marker is
              // enough to refuse the blob.
              static_cast<char*> (b.getData())[0] ^= 1;
              return b;
          } },
        { "eight bytes", [&] { return juce::MemoryBlock (good.getData(), 8); } },
        { "empty", [] { return juce::MemoryBlock(); } },
        { "length zero",
          [&]
          {
              auto b = good;
              // Element 1 of the block seen as 32-bit words is bytes 4 to 7, the length field.
              static_cast<juce::uint32*> (b.getData())[1] = 0;
              return b;
          } },
        { "negative length",
          [&]
          {
              auto b = good;
              // Only the top bit is set, which read as a signed 32-bit number is -2147483648. A
              // length taken as signed must not pass a check that only looks for sizes that are
              // too large.
              static_cast<juce::uint32*> (b.getData())[1] = 0x80000000u;
              return b;
          } },
        { "plain xml",
          [&]
          {
              const auto t = textOf (good);
              return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8());
          } },
        { "not xml", [] { return StateBlobs::around ("this is not xml <<"); } },
        { "truncated text", [&] { return juce::MemoryBlock (good.getData(), good.getSize() / 2); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        VelmoraAudioProcessor target;
        // These values differ from the defaults and from those in `good`, so a reset and a partial
        // restore would both be noticed.
        moveAll (target, { 3.0f, 0.7f, 2.0f, 0.9f, 0.2f });
        const auto blob = row.make();
        target.setStateInformation (blob.getData(), (int) blob.getSize());
        expectValues (target, { 3.0f, 0.7f, 2.0f, 0.9f, 0.2f });
    }
}

TEST (ProcessorState, MissingValueMeansDefaultAndMissingChildKeepsTheValue)
{
    VelmoraAudioProcessor target;
    // With "space" at 0.25 and "age" at 0.4, going back to the default and keeping the value give
    // different results for each.
    moveAll (target, moved);

    // "space" has no value (back to its default), "age" has no child at all (stays at 0.4).
    const auto blob = StateBlobs::around ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <APVTS>"
                                          "<PARAM id=\"color\" value=\"7.0\"/><PARAM id=\"gain\" value=\"-1.0\"/>"
                                          "<PARAM id=\"space\"/><PARAM id=\"time\" value=\"0.5\"/></APVTS>");
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    expectValues (target, { -1.0f, 0.5f, 7.0f, 0.0f, 0.4f });

    // The parameter without a child is appended to the tree, so the next save holds all five,
    // each with its value (the one without a value too).
    const auto saved = juce::parseXML (textOf (stateOf (target)));
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->getNumChildElements(), 5);
    // The blob had four children, so index 4 is the one added by the restore. It stands last,
    // although "age" comes first in a fresh state.
    EXPECT_EQ (saved->getChildElement (4)->getStringAttribute ("id"), "age");
    EXPECT_NEAR (saved->getChildElement (4)->getDoubleAttribute ("value"), 0.4, 1e-6);

    for (auto* child : saved->getChildIterator())
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");

    // Also when the parameter already was at its default (the tree then wrote no value back).
    VelmoraAudioProcessor fresh;
    const auto noColorValue = StateBlobs::around ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <APVTS><PARAM id=\"color\"/></APVTS>");
    fresh.setStateInformation (noColorValue.getData(), (int) noColorValue.getSize());
    const auto savedFresh = juce::parseXML (textOf (stateOf (fresh)));
    ASSERT_NE (savedFresh, nullptr);
    ASSERT_NE (savedFresh->getChildByAttribute ("id", "color"), nullptr);
    // The fallback of -1 keeps a missing attribute from being mistaken for the default of 1.
    EXPECT_DOUBLE_EQ (savedFresh->getChildByAttribute ("id", "color")->getDoubleAttribute ("value", -1.0), 1.0);
}

TEST (ProcessorState, RestoredValuesAreClampedAndSnapped)
{
    VelmoraAudioProcessor target;
    // One value is out of range, one lies between two steps, and one belongs to no parameter; the
    // last must not keep the others from being applied. 99 ends at the maximum of 12, and 0.123 at
    // the step 0.12.
    const auto blob = StateBlobs::around ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <APVTS>"
                                          "<PARAM id=\"gain\" value=\"99\"/><PARAM id=\"time\" value=\"0.123\"/>"
                                          "<PARAM id=\"unknown\" value=\"3\"/></APVTS>");
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (parameterValue (target, "gain"), 12.0f);
    EXPECT_NEAR (parameterValue (target, "time"), 0.12f, 1e-6f);
}

TEST (ProcessorState, AValueThatIsNotAFiniteNumberCountsAsNoValue)
{
    // That parameter goes to its default (as for a PARAM without a value); the rest of the blob applies.
    for (const auto* text : { "nan", "NaN", "inf", "-inf", "1e39", "-1.0e400" })
    {
        SCOPED_TRACE (text);
        VelmoraAudioProcessor target;
        // Puts "color" at 5.5, so its return to the default of 1 can be told from a value left as
        // it was.
        moveAll (target, moved);

        // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so a check made
        // before the conversion to float would let it through as infinity. -1.0e400 is beyond the
        // range of a double too.
        const auto blob = StateBlobs::around (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <APVTS>"
                                                            "<PARAM id=\"age\" value=\"0.5\"/><PARAM id=\"color\" value=\"")
                                              + text
                                              + "\"/><PARAM id=\"gain\" value=\"-3.0\"/><PARAM id=\"space\" value=\"0.75\"/>"
                                                "<PARAM id=\"time\" value=\"0.2\"/></APVTS>");
        target.setStateInformation (blob.getData(), (int) blob.getSize());
        expectValues (target, { -3.0f, 0.2f, 1.0f, 0.75f, 0.5f });

        // The next save holds a number for it again.
        const auto saved = juce::parseXML (textOf (stateOf (target)));
        ASSERT_NE (saved, nullptr);

        for (auto* child : saved->getChildIterator())
            EXPECT_TRUE (child->hasAttribute ("value") && std::isfinite (child->getDoubleAttribute ("value"))) << child->getStringAttribute ("id");

        // And it renders finite samples.
        target.prepareToPlay (48000.0, 512);
        EXPECT_TRUE (allFinite (render (target, 4800, 512, { noteOn (0, 60) })));
    }
}

TEST (ProcessorState, MarkupThatNoStateNeedsIsRefusedWithoutBeingExpanded)
{
    // Each of these is well-formed XML whose root is a state: a document type declaring an
    // entity (expanded without limit by the parser), too many elements or attributes (in the
    // blob, or once the missing parameters are added), or an encoded attribute, which the value
    // tree decodes into a block of whatever size it names.
    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    const juce::String gain ("<PARAM id=\"gain\" value=\"-9.0\"/>");
    const juce::String allFive ("<PARAM id=\"age\" value=\"0.5\"/><PARAM id=\"color\" value=\"2.0\"/>" + gain
                                + "<PARAM id=\"space\" value=\"0.5\"/><PARAM id=\"time\" value=\"0.5\"/>");
    // The counts lie just past the limits of 1024 elements and 4096 attributes. The root, five
    // parameters and 1019 others make 1025 elements; ten attributes in the parameters and 4087
    // more make 4097. "many once complete" has exactly 1024 elements, but four parameters are
    // missing and adding them would make 1028. In the encoded attributes the number before the dot
    // is the size asked for, here -1 or two billion bytes for two characters of data.
    const struct
    {
        const char* name;
        juce::String text;
    } rows[] = {
        { "internal entity", header + "<!DOCTYPE APVTS [<!ENTITY x \"-9.0\">]><APVTS><PARAM id=\"gain\" value=\"&x;\"/></APVTS>" },
        { "bare document type", header + "<!DOCTYPE APVTS><APVTS>" + gain + "</APVTS>" },
        { "many elements", header + "<APVTS>" + allFive + juce::String::repeatedString ("<X/>", 1019) + "</APVTS>" },
        { "many once complete", header + "<APVTS>" + gain + juce::String::repeatedString ("<X/>", 1022) + "</APVTS>" },
        { "many attributes", header + "<APVTS>" + allFive + "<X " + juce::String::repeatedString ("a=\"1\" ", 4087) + "/></APVTS>" },
        { "negative encoding", header + "<APVTS>" + gain + "<X base64:a=\"-1.AB\"/></APVTS>" },
        { "huge encoding", header + "<APVTS>" + gain + "<X base64:a=\"2000000000.AB\"/></APVTS>" },
        // The framework's reader steps past the end of the text on the first.
        { "character reference cut short at the end", header + "<APVTS>" + allFive + "&#x" },
        { "unknown reference between tags", header + "<APVTS>" + allFive + "fish &chips; </APVTS>" },
        { "'&' with no ';' between tags", header + "<APVTS>" + allFive + "fish & chips</APVTS>" },
        { "'&' inside a tag", header + "<APVTS>" + gain + "<X &a;/></APVTS>" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        VelmoraAudioProcessor target;
        moveAll (target, moved);
        const auto blob = StateBlobs::around (row.text);
        // Calls restoreState directly because it reports whether the blob was refused;
        // setStateInformation returns nothing.
        EXPECT_TRUE (target.restoreState (blob.getData(), blob.getSize()).failed());
        // "gain" must still be -6.5 although the texts hold readable gain values, so the refusal
        // has to come before any parameter is set.
        expectValues (target, moved);
    }

    // Up to the limits, the same markup is an ordinary state; references cannot expand without
    // a document type, so any number of them is plain text.
    const juce::String withinLimits[] = {
        header + "<APVTS>" + allFive + juce::String::repeatedString ("<X/>", 1018) + "</APVTS>",
        header + "<APVTS>" + allFive + "<X " + juce::String::repeatedString ("a=\"1\" ", 4086) + "/></APVTS>",
        header + "<APVTS>" + gain + "<X a=\"" + juce::String::repeatedString ("&amp;&#233;&gt;", 1000) + "\"/></APVTS>",
        header + "<APVTS><!-- <!DOCTYPE x> --><![CDATA[<!ENTITY y>]]>" + gain + "</APVTS>",
        header + "<APVTS>" + gain + "&amp;&#233;&#xE9;&LT; </APVTS>",
    };

    // The first two texts sit exactly on the limits: 1 + 5 + 1018 is 1024 elements, and 10 + 4086
    // is 4096 attributes. The fourth has a DOCTYPE inside a comment and an ENTITY inside a CDATA
    // section, where they declare nothing, so a plain search of the text for those words would
    // refuse too much.
    for (const auto& text : withinLimits)
    {
        VelmoraAudioProcessor target;
        const auto blob = StateBlobs::around (text);
        EXPECT_TRUE (target.restoreState (blob.getData(), blob.getSize()).wasOk()) << text.substring (0, 120);
        // A new processor has its gain at 0, so -9 shows that the state was applied and not merely
        // accepted. The message is cut to 120 characters because these texts run to thousands.
        EXPECT_FLOAT_EQ (parameterValue (target, "gain"), -9.0f) << text.substring (0, 120);
    }
}

TEST (ProcessorDescription, NameFlagsProgramsAndBusLayouts)
{
    VelmoraAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Velmora");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    // No inputs and a stereo output is the layout of a new processor, before a host asks for
    // another.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    struct Row
    {
        const char* name;
        juce::AudioChannelSet output;
        bool supported;
    };
    const Row rows[] = {
        { "mono", juce::AudioChannelSet::mono(), true },
        { "stereo", juce::AudioChannelSet::stereo(), true },
        { "5.1", juce::AudioChannelSet::create5point1(), false },
        { "disabled", juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::AudioProcessor::BusesLayout layout;
        // The list of inputs stays empty, in line with a processor that has none, so the output
        // alone decides each row.
        layout.outputBuses.add (row.output);
        // This only asks about a layout and does not apply it, so one processor can serve all the
        // rows.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), row.supported);
    }
}
