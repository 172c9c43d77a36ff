#pragma once

#include <juce_core/juce_core.h>

class VelmoraAudioProcessor;

/**
    Preset files: exactly the processor's state blob, nothing before or after it. These functions
    do the work behind the editor's "save" and "load" buttons; the buttons only add the dialogs
    and, for a failed save, the message. Both move the processor's preset folder to the chosen
    file's folder, whatever the outcome.
*/
namespace PresetFiles
{
    /** Writes the current state to `file`, replacing it only once the new one is complete (see
        StateFile::write); a failure says why, and the old file is then as it was. */
    juce::Result save (VelmoraAudioProcessor& processor, const juce::File& file);

    /** Restores the state held in `file`; a file that cannot be read or that the processor
        refuses changes nothing, and the result says why. */
    juce::Result load (VelmoraAudioProcessor& processor, const juce::File& file);

    /** Where the load dialog starts: among the installed factory sounds until the user has
        chosen a preset file (the user's own folders are in the dialog's list of places), and in
        the preset folder after that or when none are installed. */
    juce::File loadDialogFolder (const VelmoraAudioProcessor& processor);

    /** Where the save dialog starts: in the preset folder, except among the factory sounds,
        where it starts in the first folder of the dialogs instead (PresetFolders::firstFolder). */
    juce::File saveDialogFolder (const VelmoraAudioProcessor& processor);

    /** Tells the user, in the framework's alert, that saving `file` failed and why. */
    void showSaveFailure (const juce::File& file, const juce::Result& failure);

    /** The whole path of `file` in lines short enough for an alert, broken after separators
        (and inside a name longer than a line): the alert wraps only at spaces, so a long path
        would run off its edge and hide the file name. */
    juce::String pathForAlert (const juce::File& file);
}
