#include "../engine/VelmoraAudioProcessor.h"

// The framework's wrappers (standalone, LV2, VST3) create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraAudioProcessor();
}
