#include "plugin/PluginEntry.h"
#include "engine/VelmoraAudioProcessor.h"

namespace
{
    thread_local ProcessorsMade made;
}

ProcessorsMade processorsMadeOnThisThread() noexcept
{
    return made;
}

// The framework's wrappers (standalone, LV2, VST3) create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new VelmoraAudioProcessor();
    made = { made.count + 1, processor };
    return processor;
}
