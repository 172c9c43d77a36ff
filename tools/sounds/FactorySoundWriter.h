#pragma once

#include "tools/sounds/FactorySounds.h"

#include <juce_core/juce_core.h>

/**
    Writes every factory sound (FactorySounds.h) in each form the synth and its hosts load,
    all made by the processor itself: a processor is set to the sound's five values as the knobs
    set them, and its own state writer makes the files.

      presets/<name>.xml       the preset file, as the editor's "save" writes it (PresetFiles::save)
      lv2/<uri name>.ttl       the LV2 preset (Lv2PresetText), and lv2/presets.txt listing them,
                               one "<preset URI> <file name>" a line, for the LV2 description step;
                               the URI name is the name in lower case with '-' for each space, the
                               preset URI <plug-in URI>/preset/<uri name>; and lv2/units.txt,
                               one "<parameter ID> <LV2 unit>" a line for each parameter that has
                               a unit in the parameter table (units:db, units:coef)
      vst3/<name>.vstpreset    the VST3 preset (Vst3PresetFile)

    The three folders are emptied first, so that a sound renamed or removed leaves no file behind.
*/
class FactorySoundWriter
{
public:
    FactorySoundWriter (juce::String lv2PluginUri, juce::String vst3ComponentClassId);

    /** Writes all of them under `folder`; a failure says which file and why. Message thread. */
    juce::Result writeAll (const juce::File& folder) const;

private:
    juce::String lv2PluginUri, vst3ComponentClassId;
};
