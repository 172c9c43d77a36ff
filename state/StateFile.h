#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    States on disk as bytes: state and preset files hold the processor's state blob and nothing
    else. One bounded reader and one safe writer for all of them; what the bytes mean is the
    processor's to judge (VelmoraAudioProcessor::restoreState).

    A file is read only if it is a regular file no larger than any state can be, so that no file
    can fill the memory or hang the reader. It is written to a temporary file beside it first,
    checked, and only then moved over the old one (StagedFile), so a failed write leaves any
    existing file as it was.
*/
namespace StateFile
{
    /** Why a file was not read: `unreadable` when it could not be read at all (it is missing, a
        folder, a pipe, or reading failed), otherwise it cannot hold a state; `reason` says why in
        a few words ("it does not exist", "it is larger than 16 MB"). */
    struct Refusal
    {
        bool unreadable = false;
        juce::String reason;
    };

    /** The whole content of `file`, or nothing with `refusal` saying why. */
    std::optional<juce::MemoryBlock> read (const juce::File& file, Refusal& refusal);

    /** Writes `blob` as the whole content of `file` (see StagedFile: a link is followed, only a
        regular file that is not write-protected is replaced, and it keeps its permissions). False,
        with the reason in `whyNot`, when the file could not be written; the old file is then
        untouched and no temporary file is left. */
    bool write (const juce::File& file, const juce::MemoryBlock& blob, juce::String& whyNot);
}
