#pragma once

#include <juce_core/juce_core.h>

class VelmoraAudioProcessor;

/**
    Loading a state or preset file into the processor, the one way for every caller (the editor's
    "load", the standalone's Options menu, the renderer's --state): the file is read by
    StateFile::read and what it holds goes through the processor's state door, so that every
    caller refuses the same files for the same reasons and a refused file changes nothing.
*/
namespace StateFileLoading
{
    struct Outcome
    {
        enum class Kind
        {
            loaded,
            unreadable,   // missing, a folder or special file, or reading failed
            notAState,    // read, but it cannot hold a state: empty, or larger than any state
            refused       // the processor did not take what it holds
        };

        Kind kind = Kind::loaded;
        juce::String reason;   // a few words: "it does not exist", "it is empty", ...

        bool wasLoaded() const noexcept { return kind == Kind::loaded; }
    };

    /** Reads `file` and applies the state it holds. Message thread. */
    Outcome load (VelmoraAudioProcessor& processor, const juce::File& file);
}
