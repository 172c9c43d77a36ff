/*
 * Turns the table of factory sounds into preset files and returns the first failure it finds. The
 * output folders are emptied before anything is written; then each sound gets a processor of its
 * own, whose values are set and read back before its files are made. The preset is saved from that
 * processor, and one state blob taken from it goes into both the LV2 and the VST3 file. The two
 * LV2 lists follow once every sound has succeeded.
 */
#include "tools/sounds/FactorySoundWriter.h"
#include "tools/sounds/Lv2PresetText.h"
#include "tools/sounds/Vst3PresetFile.h"
#include "editor/PresetFiles.h"
#include "state/StateFile.h"
#include "engine/VelmoraAudioProcessor.h"

namespace
{
    /** A processor holding the sound's values, each set as a knob sets it; a failure when a
        parameter does not hold exactly the value given. */
    juce::Result setUp (VelmoraAudioProcessor& processor, const FactorySound& sound)
    {
        // One index picks both the value and its parameter, so a sound's values must keep the
        // order of parameterTable.
        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            auto* parameter = processor.apvts.getParameter (parameterTable[i].id);
            const auto value = sound.values[i];
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

            const auto held = parameter->convertFrom0to1 (parameter->getValue());

            // Converting to the 0 to 1 range and back can lose a little in float, so the allowance
            // is a hundred-thousandth of the parameter's range: 0.0001 for a range 10 wide, where
            // a value moved by 0.01 fails.
            if (std::abs (held - value) > 1.0e-5f * (parameterTable[i].maximum - parameterTable[i].minimum))
                return juce::Result::fail (juce::String (sound.name) + ": " + parameterTable[i].id + " holds " + juce::String (held) + ", not "
                                           + juce::String (value));
        }

        return juce::Result::ok();
    }

    juce::Result write (const juce::File& file, const juce::MemoryBlock& content)
    {
        juce::String whyNot;
        return StateFile::write (file, content, whyNot) ? juce::Result::ok() : juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + whyNot);
    }

    juce::Result write (const juce::File& file, const juce::String& text)
    {
        // The byte count leaves out the terminating zero, so the file ends with the text.
        return write (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    juce::String uriNameOf (const FactorySound& sound)
    {
        // "Glass Bells" becomes "glass-bells", which adds no space to the URI or to the two-column
        // line in presets.txt.
        return juce::String (sound.name).toLowerCase().replaceCharacter (' ', '-');
    }

    juce::Result makeEmpty (const juce::File& folder)
    {
        if ((folder.exists() && ! folder.deleteRecursively()) || ! folder.createDirectory())
            return juce::Result::fail ("cannot make an empty folder " + folder.getFullPathName());

        return juce::Result::ok();
    }
}

FactorySoundWriter::FactorySoundWriter (juce::String lv2Uri, juce::String vst3ClassId)
    : lv2PluginUri (std::move (lv2Uri)),
      vst3ComponentClassId (std::move (vst3ClassId))
{
}

juce::Result FactorySoundWriter::writeAll (const juce::File& folder) const
{
    const auto presets = folder.getChildFile ("presets");
    const auto lv2 = folder.getChildFile ("lv2");
    const auto vst3 = folder.getChildFile ("vst3");

    for (const auto& subfolder : { presets, lv2, vst3 })
        if (const auto result = makeEmpty (subfolder); result.failed())
            return result;

    juce::String lv2List;

    for (const auto& sound : factorySounds)
    {
        VelmoraAudioProcessor processor;

        if (const auto result = setUp (processor, sound); result.failed())
            return result;

        const auto presetFile = presets.getChildFile (juce::String (sound.name) + ".xml");

        if (const auto result = PresetFiles::save (processor, presetFile); result.failed())
            return juce::Result::fail ("cannot write " + presetFile.getFullPathName() + ": " + result.getErrorMessage());

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        const auto lv2PresetUri = lv2PluginUri + "/preset/" + uriNameOf (sound);
        const auto lv2FileName = uriNameOf (sound) + ".ttl";
        const auto lv2Text = Lv2PresetText::make (lv2PresetUri, lv2PluginUri, sound.name, sound.description, blob);
        lv2List << lv2PresetUri << " " << lv2FileName << "\n";

        // Both writes run while the list is being built, so a failed LV2 write does not stop the
        // VST3 one; if both fail, the LV2 failure is returned.
        for (const auto& result : { write (lv2.getChildFile (lv2FileName), lv2Text),
                                    write (vst3.getChildFile (juce::String (sound.name) + ".vstpreset"), Vst3PresetFile::make (vst3ComponentClassId, blob)) })
            if (result.failed())
                return result;
    }

    // The LV2 unit of each parameter that has one, from the parameter table.
    juce::String unitList;

    // Any unit other than none and decibels is listed as units:coef.
    for (const auto& parameter : parameterTable)
        if (parameter.unit != ParameterUnit::none)
            unitList << parameter.id << " " << (parameter.unit == ParameterUnit::decibels ? "units:db" : "units:coef") << "\n";

    if (const auto result = write (lv2.getChildFile ("units.txt"), unitList); result.failed())
        return result;

    // Written last, so a run that failed earlier leaves no presets.txt in the emptied folder.
    return write (lv2.getChildFile ("presets.txt"), lv2List);
}
