/*
 * Saves and restores the processor's state as a preset file and picks the folders where the
 * dialogs open. Both save and load first record the file's folder in presetDirectory and set
 * presetFileChosen; the two dialog-folder functions read these fields, so each attempt affects
 * where the next dialog starts. Errors travel back as a juce::Result, whose message
 * showSaveFailure puts into an alert.
 */
#include "editor/PresetFiles.h"
#include "engine/VelmoraAudioProcessor.h"
#include "state/PresetFolders.h"
#include "state/StateFile.h"
#include "state/StateFileLoading.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace PresetFiles
{
    juce::Result save (VelmoraAudioProcessor& processor, const juce::File& file)
    {
        processor.presetDirectory = file.getParentDirectory();
        // Set before the write, so even a failed save stops loadDialogFolder from starting at the
        // factory sounds.
        processor.presetFileChosen = true;

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        juce::String whyNot;
        return StateFile::write (file, blob, whyNot) ? juce::Result::ok() : juce::Result::fail (whyNot);
    }

    juce::Result load (VelmoraAudioProcessor& processor, const juce::File& file)
    {
        processor.presetDirectory = file.getParentDirectory();
        processor.presetFileChosen = true;

        const auto outcome = StateFileLoading::load (processor, file);
        return outcome.wasLoaded() ? juce::Result::ok() : juce::Result::fail (outcome.reason);
    }

    juce::File loadDialogFolder (const VelmoraAudioProcessor& processor)
    {
        if (! processor.presetFileChosen)
            if (const auto factory = PresetFolders::factorySounds(); factory.isDirectory())
                return factory;

        return processor.presetDirectory;
    }

    juce::File saveDialogFolder (const VelmoraAudioProcessor& processor)
    {
        // After a factory sound was loaded the preset folder is theirs, which an installation
        // keeps read-only.
        return processor.presetDirectory == PresetFolders::factorySounds() ? PresetFolders::firstFolder() : processor.presetDirectory;
    }

    void showSaveFailure (const juce::File& file, const juce::Result& failure)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error whilst saving",
                                                "Couldn't write to\n" + pathForAlert (file) + ":\n" + failure.getErrorMessage());
    }

    juce::String pathForAlert (const juce::File& file)
    {
        constexpr int lineLength = 60;
        const auto path = file.getFullPathName();
        juce::String text, line;

        for (auto c = path.getCharPointer(); ! c.isEmpty();)
        {
            const auto character = c.getAndAdvance();
            line += character;

            // Breaking at a separator waits for 30 characters, so short folder names share a line;
            // a run without a usable separator is cut at 60.
            const auto atSeparator = character == juce::File::getSeparatorChar() && line.length() >= lineLength / 2;

            if (atSeparator || line.length() >= lineLength)
            {
                text << line << "\n";
                line.clear();
            }
        }

        // When the last character also completes a line, text ends in a line break with nothing
        // after it, which trimEnd removes.
        return (text + line).trimEnd();
    }
}
