#pragma once

#include <juce_core/juce_core.h>

/** A new empty folder of its own in the system's temporary folder, deleted with everything in it
    when this object goes. */
class ScratchFolder
{
public:
    explicit ScratchFolder (const juce::String& prefix = "velmora-test-");
    ~ScratchFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

    /** Writes `data` (which may be empty) to a file in the folder and returns the file. */
    juce::File write (const juce::String& name, const juce::MemoryBlock& data) const;

    /** The names of everything in the folder, hidden files included, sorted. */
    juce::StringArray names() const;

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};
