/*
 * Loads the state in steps from cheap to costly: file checks, size, reading, then decoding, with
 * the first failure returned as a badState error naming the file. The decoded XML serves only for
 * the check; the caller gets the bytes as they were read.
 */
#include "StateFile.h"
#include "editor/PresetFiles.h"
#include "engine/StateBlob.h"

namespace StateFile
{
    Expected<juce::MemoryBlock> load (const juce::File& file, const juce::Identifier& stateType)
    {
        const auto name = "'" + file.getFullPathName() + "'";
        const auto cannotRead = [&name] (const juce::String& why)
        {
            return RenderError { ExitCode::badState, "cannot read state file " + name + ": " + why };
        };

        if (file.isDirectory())
            return cannotRead ("it is a folder");

        if (! file.existsAsFile())
            return cannotRead ("it does not exist");

        // Checked before reading, so that an oversized file is never pulled into memory.
        if (file.getSize() > PresetFiles::maximumFileSize)
            return RenderError { ExitCode::badState, "state file " + name + " is not a state: it is far too large for one" };

        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return cannotRead (stream.getStatus().getErrorMessage());

        juce::MemoryBlock blob;
        stream.readIntoMemoryBlock (blob);

        // A read that fails midway is reported as such here, before the incomplete bytes could be
        // judged as a state.
        if (stream.getStatus().failed())
            return cannotRead (stream.getStatus().getErrorMessage());

        if (! isAcceptable (blob, stateType))
            return RenderError { ExitCode::badState, "state file " + name + " is not a state or preset file that the synth accepts" };

        return blob;
    }

    bool isAcceptable (const juce::MemoryBlock& blob, const juce::Identifier& stateType)
    {
        const auto xml = StateBlob::read (blob.getData(), static_cast<int> (blob.getSize()));
        // The reader gives null for a blob it refuses, so that test must come first.
        return xml != nullptr && xml->hasTagName (stateType.toString());
    }
}
