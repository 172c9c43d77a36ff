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
    /** The largest file that load() reads; a state is a few hundred bytes. */
    inline constexpr juce::int64 maximumFileSize = 16 * 1024 * 1024;

    /** Writes the current state to `file`. The blob goes to a temporary file beside it first and
        then replaces it in one step, so a failed save leaves any existing file as it was.
        Returns false if nothing could be written. */
    bool save (VelmoraAudioProcessor& processor, const juce::File& file);

    /** Restores the state held in `file`. A file that is unreadable, too large or not a state
        changes nothing. */
    void load (VelmoraAudioProcessor& processor, const juce::File& file);
}
