/*
 * Holds the loader of saved states against the processor itself: what StateFile accepts the
 * processor must take, and what it refuses must leave the processor's gain unchanged. The blobs
 * come from a real save, from small XML trees in JUCE's binary form and from bytes that are no
 * state. Accepted blobs are handed to a fresh processor, while refused files are judged by their
 * error code and text.
 */
#include "RenderFixtures.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tools/render/StateFile.h"

#include <gtest/gtest.h>

namespace
{
    // The content is the same for each caller, a gain of -6, so the root name alone decides
    // whether the blob is accepted.
    juce::MemoryBlock blobWithRoot (const char* rootName)
    {
        juce::XmlElement root (rootName);
        auto* parameter = root.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", "gain");
        parameter->setAttribute ("value", -6.0);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        return blob;
    }
}

TEST (StateFile, AcceptsWhatTheProcessorAcceptsAndNamesTheReasonOtherwise)
{
    ScratchFolder scratch;
    VelmoraAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto type = processor.apvts.state.getType();

    scratch.write ("saved.state", saved);
    scratch.write ("lower-case.state", blobWithRoot ("apvts"));
    scratch.write ("other-root.state", blobWithRoot ("SOMETHING"));
    scratch.write ("garbage.state", juce::MemoryBlock ("plainly not a state", 19));
    scratch.write ("empty.state", {});
    // A folder exists but cannot be read as a file, so it must be reported like the missing one
    // and not as bad content.
    scratch.folder().getChildFile ("folder.state").createDirectory();

    // Accepted rows give the gain that the processor has after taking the blob.
    const struct { const char* name; bool accepted; const char* reason; float gain; } rows[] = {
        { "saved.state",      true,  "",            0.0f },
        { "lower-case.state", true,  "",            -6.0f },
        { "other-root.state", false, "not a state", 0.0f },
        { "garbage.state",    false, "not a state", 0.0f },
        { "empty.state",      false, "not a state", 0.0f },
        { "missing.state",    false, "cannot read", 0.0f },
        { "folder.state",     false, "cannot read", 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = StateFile::load (scratch.file (row.name), type);
        // Fatal on a mismatch, because the branches below ask for a value or an error that would
        // not be there.
        ASSERT_EQ (result.hasValue(), row.accepted);

        if (row.accepted)
        {
            // The check must agree with the processor: it takes the blob and its values.
            VelmoraAudioProcessor target;
            // Starts at -30, which is in no row. Without it the saved row, which expects 0, would
            // pass even if the blob were ignored.
            target.apvts.getParameter ("gain")->setValueNotifyingHost (target.apvts.getParameter ("gain")->convertTo0to1 (-30.0f));
            target.setStateInformation (result.value().getData(), (int) result.value().getSize());
            EXPECT_FLOAT_EQ (target.apvts.getRawParameterValue ("gain")->load(), row.gain);
        }
        else
        {
            EXPECT_EQ (result.error().code, ExitCode::badState);
            EXPECT_TRUE (result.error().message.contains (row.reason)) << result.error().message;
            EXPECT_TRUE (result.error().message.contains (row.name)) << result.error().message;
        }
    }
}

// The first blob is well-formed XML under the wrong root; the second ends right after the four
// characters that open JUCE's binary XML.
TEST (StateFile, ARefusedBlobWouldHaveLeftTheProcessorUnchanged)
{
    // The tool's check and the processor's own rules must agree on refusals too.
    for (const auto& blob : { blobWithRoot ("SOMETHING"), juce::MemoryBlock ("VC2!", 4) })
    {
        VelmoraAudioProcessor target;
        // -12 differs from the -6 in the first blob, so taking the blob's value would show.
        target.apvts.getParameter ("gain")->setValueNotifyingHost (target.apvts.getParameter ("gain")->convertTo0to1 (-12.0f));

        EXPECT_FALSE (StateFile::isAcceptable (blob, target.apvts.state.getType()));
        target.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (target.apvts.getRawParameterValue ("gain")->load(), -12.0f);
    }
}
