#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Tells an LV2 host the current value of every parameter.

    The framework's LV2 wrapper sends the host a parameter's value (a patch:Set on its output port,
    with the next block) only when the parameter's listeners hear of a change, and it answers no
    patch:Get. A host would never learn the values that a new instance starts with, nor those that
    a restored state leaves as they were, and would show its own idea of them. announce() repeats
    each value to the listeners, which the LV2 wrapper then sends on.

    Only the LV2 entry point announces, after the framework prepares a new instance, after each
    activation and after each restored state: the VST3 wrapper would hand the same notice to its
    host as a user's edit, and the standalone and the renderer have no host to tell.
*/
class Lv2ValueAnnouncer
{
public:
    explicit Lv2ValueAnnouncer (juce::AudioProcessor& processorToAnnounce) noexcept
        : processor (processorToAnnounce)
    {
    }

    /** Repeats every parameter's value to its listeners. Not on the audio thread: listeners
        take locks. */
    void announce() const;

private:
    juce::AudioProcessor& processor;
};
