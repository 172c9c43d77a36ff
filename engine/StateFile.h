#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    States on disk: state and preset files (the processor's state blob and nothing else) and the
    state that the standalone keeps in its settings. One reader and one writer for all of them.

    A file is written to a temporary file beside it first, checked, and only then moved over the
    old one, so a failed write leaves any existing file as it was. A file is read only up to a
    size no state comes near, and only if the processor would take what it holds as its state;
    otherwise the caller is told why.
*/
namespace StateFile
{
    /** The largest file that is read; a state is a few hundred bytes. */
    inline constexpr juce::int64 maximumFileSize = 16 * 1024 * 1024;

    /** Why a file or blob was refused: `unreadable` when the file could not be read at all (it
        is missing, a folder, or reading failed), otherwise it holds no state; `reason` says why
        in a few words ("it does not exist", "its XML has a document type or entity declaration"). */
    struct Refusal
    {
        bool unreadable = false;
        juce::String reason;
    };

    /** Checks a blob by the processor's own rules: the blob reader's, then the root's name
        compared as the processor compares it (`stateType` is the type of the processor's tree). */
    std::optional<Refusal> check (const juce::MemoryBlock& blob, const juce::Identifier& stateType);

    /** Reads a state or preset file; on refusal, `refusal` says why and nothing is returned. */
    std::optional<juce::MemoryBlock> read (const juce::File& file, const juce::Identifier& stateType, Refusal& refusal);

    /** Writes `blob` as the whole content of `file`, through a temporary file beside it. False,
        with the reason in `whyNot`, when the file could not be written; the old file is then
        untouched and no temporary file is left. */
    bool write (const juce::File& file, const juce::MemoryBlock& blob, juce::String& whyNot);

    /** The blob held in a settings value in the framework's base-64 form ("<size>.<characters>"),
        or nothing when the text is not one or states a size of 0, less, or more than
        maximumFileSize. Decoding it never allocates more than that. */
    std::optional<juce::MemoryBlock> fromSettingsText (const juce::String& text);
}
