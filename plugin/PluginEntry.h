#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor that createPluginFilter made last on the calling thread, or null before the
    first: how the LV2 entry point learns which processor the framework's wrapper made for an
    instance (see Lv2EntryPoint.cpp). */
juce::AudioProcessor* processorLastMadeOnThisThread() noexcept;
