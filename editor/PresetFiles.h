#pragma once

#include <juce_core/juce_core.h>

class VelmoraAudioProcessor;

/**
    Preset files: exactly the processor's state blob, nothing before or after it. These functions
    do the work behind the editor's "save" and "load" buttons; the buttons only add the dialogs.
    Both move the processor's preset folder to the chosen file's folder, whatever the outcome.
*/
namespace PresetFiles
{
    /** Writes the current state to `file`, replacing it only once the new one is complete (see
        StateFile::write). Returns false if nothing could be written. */
    bool save (VelmoraAudioProcessor& processor, const juce::File& file);

    /** Restores the state held in `file`. A file that StateFile::read refuses changes nothing. */
    void load (VelmoraAudioProcessor& processor, const juce::File& file);
}
