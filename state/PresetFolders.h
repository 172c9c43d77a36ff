#pragma once

#include <juce_core/juce_core.h>

/** Where the preset dialogs start before the user has chosen a preset file. */
namespace PresetFolders
{
    /** The first folder of the dialogs: one the user can write to. On Linux the framework's
        all-users documents folder is /opt, which holds no documents and which a user cannot
        write, so there it is the user's documents folder (the XDG one), or the home folder when
        that is missing; on Windows it is the public documents folder. */
    juce::File firstFolder();

    /** The factory sounds' preset files installed with the program: share/velmora/presets beside
        the folder that holds the program or the plug-in (or, in a build tree,
        factory-sounds/presets). An invalid File when none is found. */
    juce::File factorySounds();

    /** The factory sounds folder for a program at `binary`, found in one of its parent folders;
        an invalid File when none holds one. */
    juce::File factorySoundsFor (const juce::File& binary);
}
