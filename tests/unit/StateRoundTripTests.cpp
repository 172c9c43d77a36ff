#include "state/StateLimits.h"
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "tests/support/StateBlobs.h"
#include "state/StateBlob.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

// Whatever state the processor accepts, what it then writes it accepts again, with the same
// values, however the knobs move in between: otherwise a state the user played would be stored
// at quit and refused at the next start, and the patch lost.

namespace
{
    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");

    juce::MemoryBlock stateOf (VelmoraAudioProcessor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    std::vector<float> valuesOf (VelmoraAudioProcessor& processor)
    {
        std::vector<float> values;

        for (const auto* id : { "gain", "time", "color", "space", "age" })
            values.push_back (parameterValue (processor, id));

        return values;
    }

    /** Each parameter at the value whose text is among the longest any value writes. */
    void moveToLongestTexts (VelmoraAudioProcessor& processor)
    {
        setParameter (processor, "gain", -69.99f);
        setParameter (processor, "time", 0.01f);
        setParameter (processor, "color", 1.01f);
        setParameter (processor, "space", 0.01f);
        setParameter (processor, "age", 0.03f);
    }
}

TEST (StateRoundTrip, WhatIsAcceptedIsWrittenInAFormThatIsAcceptedAgain)
{
    const juce::String allFive ("<PARAM id=\"age\" value=\"0.4\"/><PARAM id=\"color\" value=\"5.5\"/><PARAM id=\"gain\" value=\"-6.5\"/>"
                                "<PARAM id=\"space\" value=\"0.25\"/><PARAM id=\"time\" value=\"0.3\"/>");
    const auto nearTheSizeLimit = (int) StateLimits::maximumSize - 1000;

    const struct
    {
        const char* name;
        juce::String text;
    } rows[] = {
        { "non-ASCII text",
          header + "<APVTS name=\"" + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac"), 100) + "\">" + allFive + "</APVTS>" },
        { "markup and line breaks", header + "<APVTS note=\"" + juce::String::repeatedString ("a &gt; b&#10;&quot;'", 40) + "\">" + allFive + "</APVTS>" },
        { "many elements, some missing", header + "<APVTS><PARAM id=\"gain\" value=\"-3\"/>" + juce::String::repeatedString ("<X/>", 1018) + "</APVTS>" },
        { "as many elements as allowed", header + "<APVTS>" + allFive + juce::String::repeatedString ("<X/>", 1018) + "</APVTS>" },
        { "unknown children", header + "<APVTS version=\"2\">" + allFive + "<LFO rate=\"1\"><STEP/></LFO><PARAM id=\"other\" value=\"x\"/></APVTS>" },
        { "values off the grid",
          header
              + "<APVTS><PARAM id=\"gain\" value=\"99\"/><PARAM id=\"time\" value=\"0.123456789012345678901234567890\"/>"
                "<PARAM id=\"color\" value=\"nan\"/><PARAM id=\"space\"/><PARAM id=\"age\" value=\"abc\"/></APVTS>" },
        { "a parameter named twice", header + "<APVTS>" + allFive + "<PARAM id=\"gain\" value=\"-9\"/></APVTS>" },
        { "near the size limit", header + "<APVTS pad=\"" + juce::String::repeatedString ("x", nearTheSizeLimit) + "\">" + allFive + "</APVTS>" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto input = StateBlobs::around (row.text);

        VelmoraAudioProcessor first;
        const auto accepted = first.restoreState (input.getData(), input.getSize());
        ASSERT_TRUE (accepted.wasOk()) << accepted.getErrorMessage();
        const auto written = stateOf (first);

        VelmoraAudioProcessor second;
        const auto again = second.restoreState (written.getData(), written.getSize());
        ASSERT_TRUE (again.wasOk()) << again.getErrorMessage();
        EXPECT_EQ (valuesOf (second), valuesOf (first));
        EXPECT_TRUE (stateOf (second) == written) << "the state changed on the second trip";

        // The knobs move after the state was accepted; what is stored then is accepted too.
        moveToLongestTexts (second);
        const auto movedState = stateOf (second);
        VelmoraAudioProcessor third;
        const auto afterMoving = third.restoreState (movedState.getData(), movedState.getSize());
        ASSERT_TRUE (afterMoving.wasOk()) << afterMoving.getErrorMessage();
        EXPECT_EQ (valuesOf (third), valuesOf (second));
    }
}

TEST (StateRoundTrip, AStateThatWouldBeWrittenTooLargeIsRefusedWhole)
{
    // Within the size limit as read, but its characters are written back as references, three
    // times as long: stored at quit, it would be refused at the next start. They are spread over
    // many values so that the references alone do not refuse it.
    juce::String values;

    for (int i = 0; i < 4000; ++i)
        values << " a" << i << "=\"" << juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100) << "\"";

    const auto pad = juce::String::repeatedString ("x", (int) (StateLimits::maximumSize - values.getNumBytesAsUTF8() - 1000));
    const auto input = StateBlobs::around (header + "<APVTS" + values + " pad=\"" + pad + "\"><PARAM id=\"gain\" value=\"-6\"/></APVTS>");
    ASSERT_LE (input.getSize(), StateLimits::maximumSize);

    VelmoraAudioProcessor processor;
    setParameter (processor, "gain", -30.0f);
    const auto result = processor.restoreState (input.getData(), input.getSize());
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("when written")) << result.getErrorMessage();
    EXPECT_FLOAT_EQ (parameterValue (processor, "gain"), -30.0f);
}

TEST (StateRoundTrip, AStateAcceptedRightAtTheLimitIsStillAcceptedAfterAKnobMove)
{
    // Values as short as they come: a knob move writes each longer. A state whose written form
    // lies that close under the limit must be refused now, not accepted and lost at the next start.
    const juce::String shortValues ("<PARAM id=\"age\" value=\"0\"/><PARAM id=\"color\" value=\"1\"/><PARAM id=\"gain\" value=\"0\"/>"
                                    "<PARAM id=\"space\" value=\"0\"/><PARAM id=\"time\" value=\"0\"/>");
    const auto withPad = [&] (int padLength)
    { return StateBlobs::around (header + "<APVTS pad=\"" + juce::String::repeatedString ("x", padLength) + "\">" + shortValues + "</APVTS>"); };

    // What the processor writes around the pad, measured on a small state.
    VelmoraAudioProcessor measuring;
    const auto small = withPad (1000);
    ASSERT_TRUE (measuring.restoreState (small.getData(), small.getSize()).wasOk());
    const auto overhead = (int) stateOf (measuring).getSize() - 1000;

    // Written 10 bytes under the limit as it stands.
    const auto input = withPad ((int) StateLimits::maximumSize - 10 - overhead);
    VelmoraAudioProcessor first;
    const auto accepted = first.restoreState (input.getData(), input.getSize());

    if (accepted.failed())
    {
        EXPECT_TRUE (accepted.getErrorMessage().contains ("when written")) << accepted.getErrorMessage();
        return;
    }

    moveToLongestTexts (first);
    const auto moved = stateOf (first);
    VelmoraAudioProcessor next;
    const auto again = next.restoreState (moved.getData(), moved.getSize());
    EXPECT_TRUE (again.wasOk()) << "accepted, then refused after a knob move: " << again.getErrorMessage();
}
