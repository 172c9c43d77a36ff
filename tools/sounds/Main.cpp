// velmora_factory_sounds: writes the factory sounds in every form (see FactorySoundWriter), for
// the build to install.
//
//   velmora_factory_sounds <output-folder>

#include "tools/sounds/FactorySoundWriter.h"

#include <juce_events/juce_events.h>
#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: velmora_factory_sounds <output-folder>" << std::endl;
        return 2;
    }

    // The processor's parameter tree needs a message manager.
    juce::ScopedJuceInitialiser_GUI framework;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const FactorySoundWriter writer (VELMORA_LV2_URI, VELMORA_VST3_COMPONENT_ID);

    if (const auto result = writer.writeAll (folder); result.failed())
    {
        std::cerr << "velmora_factory_sounds: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "velmora_factory_sounds: " << factorySounds.size() << " sounds written to " << folder.getFullPathName() << std::endl;
    return 0;
}
