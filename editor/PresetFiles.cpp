#include "PresetFiles.h"
#include "../engine/VelmoraAudioProcessor.h"

namespace PresetFiles
{
    bool save (VelmoraAudioProcessor& processor, const juce::File& file)
    {
        processor.presetDirectory = file.getParentDirectory();

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream stream (temporary.getFile());

            if (! stream.openedOk() || ! stream.write (blob.getData(), blob.getSize()))
                return false;

            stream.flush();

            if (stream.getStatus().failed())
                return false;
        }

        // A short write (a full disk, a file size limit) is not always reported as an error.
        if (temporary.getFile().getSize() != (juce::int64) blob.getSize())
            return false;

        return temporary.overwriteTargetFileWithTemporary();
    }

    void load (VelmoraAudioProcessor& processor, const juce::File& file)
    {
        processor.presetDirectory = file.getParentDirectory();

        if (file.getSize() > maximumFileSize)
            return;

        juce::MemoryBlock blob;
        file.loadFileAsData (blob);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }
}
