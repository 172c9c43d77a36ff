#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The processors that createPluginFilter has made on the calling thread: how many, and the last
    one. How the LV2 entry point learns which processor the framework's wrapper made for an
    instance (see Lv2EntryPoint.cpp); a count, since a new processor may take a deleted one's
    address. */
struct ProcessorsMade
{
    juce::uint64 count = 0;
    juce::AudioProcessor* last = nullptr;
};

ProcessorsMade processorsMadeOnThisThread() noexcept;
