#include "PluginEntry.h"
#include "../engine/VelmoraAudioProcessor.h"

namespace
{
    thread_local juce::AudioProcessor* lastMade = nullptr;
}

juce::AudioProcessor* processorLastMadeOnThisThread() noexcept
{
    return lastMade;
}

// The framework's wrappers (standalone, LV2, VST3) create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new VelmoraAudioProcessor();
    lastMade = processor;
    return processor;
}
