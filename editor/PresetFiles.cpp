#include "PresetFiles.h"
#include "../engine/StateFile.h"
#include "../engine/VelmoraAudioProcessor.h"

namespace PresetFiles
{
    bool save (VelmoraAudioProcessor& processor, const juce::File& file)
    {
        processor.presetDirectory = file.getParentDirectory();

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        juce::String whyNot;
        return StateFile::write (file, blob, whyNot);
    }

    void load (VelmoraAudioProcessor& processor, const juce::File& file)
    {
        processor.presetDirectory = file.getParentDirectory();

        StateFile::Refusal refusal;

        if (const auto blob = StateFile::read (file, processor.apvts.state.getType(), refusal))
            processor.setStateInformation (blob->getData(), (int) blob->getSize());
    }
}
