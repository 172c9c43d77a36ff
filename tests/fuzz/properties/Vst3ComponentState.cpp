// A VST3 component state as a host hands it over: the entry point's guard (plugin/Vst3EntryPoint.cpp
// answers setState with exactly these two checks: the framing, then the processor's door), and
// then what the framework's wrapper does with bytes the guard let through.
//
// The wrapper's own code cannot be driven in-process without the VST3 plug-in around it (its
// component lives on a message thread of its own and in the host's run loop), so the part of
// JuceVST3Component::setStateInformation (juce_VST3_Wrapper.cpp, JUCE 7.0.5) that reads the
// bytes is repeated here line for line: it trusts the size before the marker, as the framework
// does, so that whatever the guard lets through is read exactly as far as the framework reads it
// (and the sanitizers see a read outside the state). The plug-in host tests
// (tests/host/Vst3StateDoorTests.cpp) drive the real binary.

#include "tests/fuzz/properties/Properties.h"
#include "tests/fuzz/properties/PropertySupport.h"
#include "engine/VelmoraAudioProcessor.h"
#include "plugin/Vst3ComponentState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
    constexpr const char* privateDataIdentifier = "JUCEPrivateData";

    juce::MemoryBlock stateOf (VelmoraAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    /** What the framework's wrapper read from a component state. */
    struct WrapperRead
    {
        juce::uint64 processorSize = 0;
        bool hadPrivateData = false;
        juce::ValueTree privateData;
    };

    /** JuceVST3Component::setStateInformation, as the framework has it (the processor is handed
        its part by the caller). */
    WrapperRead readAsTheWrapperDoes (const void* data, int sizeAsInt)
    {
        using namespace juce;
        WrapperRead read;
        auto size = (uint64) sizeAsInt;
        auto jucePrivDataIdentifierSize = std::strlen (privateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize), CharPointer_UTF8 (buffer + size));

            if (magic == privateDataIdentifier)
            {
                uint64 privateDataSize;

                std::memcpy (&privateDataSize, buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)), sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                // setJucePrivateStateInformation: the wrapper has a bypass parameter of its own.
                if (privateDataSize > 0)
                {
                    read.hadPrivateData = true;
                    read.privateData = ValueTree::readFromData (buffer + size, static_cast<size_t> (static_cast<int> (privateDataSize)));
                }

                size -= sizeof (uint64);
            }
        }

        read.processorSize = size;
        return read;
    }
}

namespace FuzzProperties
{
    std::string vst3ComponentState (const std::uint8_t* data, size_t size)
    {
        static VelmoraAudioProcessor processor;
        static const juce::MemoryBlock start = stateOf (processor);

        if (processor.restoreState (start.getData(), start.getSize()).failed())
            return "the processor's own default state is refused";

        // The guard: anything it refuses goes no further, and the host is told.
        const auto blobSize = Vst3ComponentState::processorBlobSize (data, size);

        if (! blobSize.has_value())
            return {};

        if (*blobSize > size)
            return "the guard names a processor blob longer than the state";

        if (processor.checkState (data, *blobSize).failed())
            return {};

        // Let through: the framework reads the same bytes.
        const auto read = readAsTheWrapperDoes (data, (int) size);

        if (read.processorSize != *blobSize)
            return "the guard and the framework's wrapper disagree where the processor's blob ends ("
                 + std::to_string (*blobSize) + " against " + std::to_string (read.processorSize) + ")";

        if (read.hadPrivateData && (! read.privateData.hasType (privateDataIdentifier) || ! read.privateData.getProperty ("Bypass").isBool()))
            return "the wrapper's data that the guard let through is not the wrapper's";

        if (const auto restored = processor.restoreState (data, (size_t) read.processorSize); restored.failed())
            return "a blob the guard let through is refused by the processor: " + restored.getErrorMessage().toStdString();

        // What the wrapper then writes passes the guard again, with the same blob.
        const auto blob = stateOf (processor);

        for (const auto bypassed : { false, true })
        {
            const auto written = PropertySupport::asTheVst3WrapperWrites (blob, bypassed);

            if (Vst3ComponentState::processorBlobSize (written.getData(), written.getSize()) != std::optional<size_t> (blob.getSize()))
                return "the guard refuses the component state the wrapper writes";
        }

        if (Vst3ComponentState::processorBlobSize (blob.getData(), blob.getSize()) != std::optional<size_t> (blob.getSize()))
            return "the guard refuses the processor's blob alone";

        if (processor.checkState (blob.getData(), blob.getSize()).failed())
            return "the blob written back is refused";

        return {};
    }
}
