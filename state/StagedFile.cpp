#include "state/StagedFile.h"

StagedFile::~StagedFile()
{
    work->discard();
}

std::unique_ptr<juce::OutputStream> StagedFile::open (juce::String& whyNot)
{
    work->discard();
    return work->open (whyNot);
}

juce::String StagedFile::getWriteError() const
{
    return work->getWriteError();
}

bool StagedFile::commit (juce::String& whyNot)
{
    if (! work->isOpen())
    {
        whyNot = "the file was never opened";
        work->discard();
        return false;
    }

    // A writer that still holds the stream would write after the file is in place. The file,
    // held open, is removed by the destructor.
    if (work->isStillWritten())
    {
        whyNot = "the file is still being written";
        return false;
    }

    if (work->finish (whyNot))
        return true;

    work->discard();
    return false;
}

juce::String StagedFile::temporaryName()
{
    return ".~" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
}
