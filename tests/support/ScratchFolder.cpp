/*
 * Ties a uniquely named temporary folder to the lifetime of an object: the constructor creates it,
 * write() and names() work inside it, and the destructor removes it with its contents.
 */
#include "tests/support/ScratchFolder.h"

ScratchFolder::ScratchFolder (const juce::String& prefix)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + juce::Uuid().toString()))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

juce::File ScratchFolder::write (const juce::String& name, const juce::MemoryBlock& data) const
{
    // replaceWithData deletes the file when there is nothing to write, so an empty one is created.
    const auto target = getChildFile (name);

    if (data.isEmpty())
        target.create();
    else
        target.replaceWithData (data.getData(), data.getSize());

    return target;
}

juce::StringArray ScratchFolder::names() const
{
    juce::StringArray result;

    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        result.add (entry.getFileName());

    // A directory search promises no order, so the names are sorted to compare reliably. The sort
    // is case-sensitive: "B" comes before "a".
    result.sort (false);
    return result;
}
