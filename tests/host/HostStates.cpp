/*
 * Converts between the state a plug-in host saves and the processor's own blob, so that tests can
 * read a saved state or plant another in it. Reading goes inwards, from the host's wrapping
 * through base64 text to the blob, which ProcessorBlob turns into values by ID. Writing keeps the
 * saved state as a template and swaps just the encoded text. A host state without the expected
 * wrapping gives an empty block, with no test failure recorded here.
 */
#include "tests/host/HostStates.h"
#include "tests/support/StateBlobs.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ProcessorBlob
{
    juce::MemoryBlock make (const ParameterValues& values)
    {
        std::vector<StateBlobs::Parameter> parameters;

        // The map iterates in ID order, so the blob lists its parameters sorted by ID, whatever
        // order the processor uses.
        for (const auto& [id, value] : values)
            parameters.push_back ({ id, value });

        return StateBlobs::withParameters (parameters);
    }

    ParameterValues values (const juce::MemoryBlock& blob)
    {
        juce::String error;
        const auto parameters = StateBlobs::decode (blob, error);
        ParameterValues result;

        // ADD_FAILURE records the failure but does not end the test, so the caller goes on with an
        // empty map.
        if (! parameters.has_value())
            ADD_FAILURE() << "the processor's blob does not have its layout: " << error;
        else
            for (const auto& p : *parameters)
                result[p.id] = p.value;

        return result;
    }
}

namespace Vst3State
{
    namespace
    {
        /** The component state up to the end that the blob's own length field gives, when the
            wrapper's data follows it (starting with 8 zero bytes); otherwise all of it. */
        juce::MemoryBlock withoutWrapperData (const juce::MemoryBlock& state)
        {
            const auto size = state.getSize();
            const auto* bytes = static_cast<const char*> (state.getData());

            // The length field fills bytes 4 to 7, so a shorter state has none to read.
            if (size < 8)
                return state;

            // A length field of 100 gives a blob of 109 bytes, and the state must then hold at
            // least 117 for the separator to fit.
            const auto blobSize = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 9;
            const char separator[8] {};

            // The size test comes first because it keeps memcmp inside the block when the length
            // field is larger than the data.
            if (blobSize + sizeof (separator) > size || std::memcmp (bytes + blobSize, separator, sizeof (separator)) != 0)
                return state;

            return { bytes, blobSize };
        }
    }

    juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
            return {};

        juce::MemoryBlock state;

        // Without this child the block stays empty, the same answer as for a state that is not the
        // host's XML.
        if (auto* component = xml->getChildByName ("IComponent"))
            state.fromBase64Encoding (component->getAllSubText());

        return state;
    }

    juce::MemoryBlock processorBlob (const juce::MemoryBlock& hostState)
    {
        return withoutWrapperData (componentState (hostState));
    }

    juce::MemoryBlock withComponentState (const juce::MemoryBlock& savedState, const juce::MemoryBlock& state)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (savedState.getData(), (int) savedState.getSize());

        if (xml == nullptr)
            return {};

        if (auto* component = xml->getChildByName ("IComponent"))
        {
            // The old text has to go first: reading joins all text below the element, so old and
            // new base64 would run together.
            component->deleteAllTextElements();
            component->addTextElement (state.toBase64Encoding());
        }

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    juce::MemoryBlock withProcessorBlob (const juce::MemoryBlock& savedState, const juce::MemoryBlock& processorBlob)
    {
        // The wrapper reads a component state without data of its own as the processor's blob alone.
        return withComponentState (savedState, processorBlob);
    }
}

namespace Lv2State
{
    namespace
    {
        const juce::String propertyUri ("<http://velmora.invalid/synth:StateString>");

        /** Where the property's quoted value starts and ends (after the closing quote), or -1s. */
        juce::Range<int> findValue (const juce::String& turtle)
        {
            const auto property = turtle.indexOf (propertyUri);

            if (property < 0)
                return { -1, -1 };

            // The search starts behind the property's name and takes the next quoted text. Base64
            // holds no quotes, so the second quote ends the value.
            const auto open = turtle.indexOfChar (property + propertyUri.length(), '"');
            const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
            // The range includes both quotes: for "3.AB" opening at 50, the closing quote is at 55
            // and the range is 50 to 56.
            return close < 0 ? juce::Range<int> { -1, -1 } : juce::Range<int> { open, close + 1 };
        }
    }

    juce::MemoryBlock processorBlob (const juce::MemoryBlock& hostState)
    {
        const auto turtle = hostState.toString();
        const auto value = findValue (turtle);

        if (value.getStart() < 0)
            return {};

        juce::MemoryBlock blob;
        // One character comes off each end to drop the quotes, so a range of 50 to 56 reads
        // characters 51 to 54.
        blob.fromBase64Encoding (turtle.substring (value.getStart() + 1, value.getEnd() - 1));
        return blob;
    }

    juce::MemoryBlock withProcessorBlob (const juce::MemoryBlock& savedState, const juce::MemoryBlock& processorBlob)
    {
        return withStateText (savedState, processorBlob.toBase64Encoding());
    }

    juce::MemoryBlock withStateText (const juce::MemoryBlock& savedState, const juce::String& text)
    {
        const auto turtle = savedState.toString();
        const auto value = findValue (turtle);

        if (value.getStart() < 0)
            return {};

        // The range covers the old quotes, so new ones are put back. The text goes in unescaped,
        // and a quote inside it would end the value early.
        const auto replaced = turtle.replaceSection (value.getStart(), value.getLength(), "\"" + text + "\"");
        return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
    }
}
