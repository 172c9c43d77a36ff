#include "ScratchFolder.h"

ScratchFolder::ScratchFolder (const juce::String& prefix)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + juce::Uuid().toString()))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}
