#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>
#include <map>

/** Parameter values by processor ID. */
using ParameterValues = std::map<juce::String, double>;

/** The processor's own state blob (StateBlobs' layout) holding these values, and the values that
    a blob holds; empty, with a test failure saying why, when it does not follow the layout. */
namespace ProcessorBlob
{
    juce::MemoryBlock make (const ParameterValues& values);
    ParameterValues values (const juce::MemoryBlock& blob);
}

/**
    The state that the framework's VST3 host saves: its binary XML form of a "VST3PluginState"
    element whose "IComponent" child holds, base64-encoded, the plug-in's component state. The
    plug-in's VST3 wrapper writes that as the processor's blob followed by data of its own (8 zero
    bytes, then a value tree with the wrapper's bypass flag, its size and a marker text), which
    the wrapper takes off again before the processor reads the blob.
*/
namespace Vst3State
{
    juce::MemoryBlock processorBlob (const juce::MemoryBlock& hostState);
    juce::MemoryBlock withProcessorBlob (const juce::MemoryBlock& savedState, const juce::MemoryBlock& processorBlob);

    /** The component state whole, the wrapper's data included, and a host state holding another. */
    juce::MemoryBlock componentState (const juce::MemoryBlock& hostState);
    juce::MemoryBlock withComponentState (const juce::MemoryBlock& savedState, const juce::MemoryBlock& componentState);
}

/**
    The state that the framework's LV2 host saves: a Turtle document whose state:state holds the
    plug-in's one property, <URI:StateString>, a string with the processor's blob in the
    framework's base64 form ("<size>.<characters>", MemoryBlock::toBase64Encoding), the same text
    that the standalone stores as "filterState".
*/
namespace Lv2State
{
    juce::MemoryBlock processorBlob (const juce::MemoryBlock& hostState);
    juce::MemoryBlock withProcessorBlob (const juce::MemoryBlock& savedState, const juce::MemoryBlock& processorBlob);

    /** `savedState` with any text in place of the property's value, as a damaged session holds. */
    juce::MemoryBlock withStateText (const juce::MemoryBlock& savedState, const juce::String& text);
}
