#include "WavFileOutput.h"
#include "engine/FileReplacement.h"
#include "Platform.h"

WavFileOutput::WavFileOutput (const juce::File& targetFile)
    : target (targetFile)
{
}

WavFileOutput::~WavFileOutput()
{
    // The writer holds the temporary file open, so it is closed before the file is removed.
    writer.reset();
    temporary.reset();
}

RenderError WavFileOutput::failure (const juce::String& why) const
{
    return { ExitCode::unwritableOutput, "cannot write '" + target.getFullPathName() + "': " + why };
}

std::optional<RenderError> WavFileOutput::open (double sampleRate, int numChannels)
{
    // Linux and the BSDs give up after 40 links as well.
    destination = target;

    for (int links = 0; destination.isSymbolicLink(); ++links)
    {
        if (links == 40)
            return failure ("its symbolic links go round in a circle");

        destination = destination.getLinkedTarget();
    }

    if (const auto kind = Platform::kindOfNonFile (destination); kind.isNotEmpty())
        return failure ("it is " + kind + ", not a regular file, and only a regular file is written over");

    if (! destination.getParentDirectory().isDirectory())
        return failure ("the folder '" + destination.getParentDirectory().getFullPathName() + "' does not exist");

    temporary = std::make_unique<juce::TemporaryFile> (destination, juce::TemporaryFile::useHiddenFile);
    auto stream = temporary->getFile().createOutputStream();

    if (stream == nullptr || ! stream->openedOk())
        return failure (stream != nullptr ? stream->getStatus().getErrorMessage() : juce::String ("cannot create a file in its folder"));

    juce::WavAudioFormat format;
    writer.reset (format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels),
                                          bitsPerSample, {}, 0));

    if (writer == nullptr)
        return failure ("no WAV writer for " + juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");

    stream.release();   // the writer owns it now
    rate = sampleRate;
    channels = numChannels;
    samplesWritten = 0;
    return {};
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        return false;

    samplesWritten += numSamples;
    return true;
}

std::optional<RenderError> WavFileOutput::commit()
{
    if (writer == nullptr)
        return failure ("the file was never opened");

    // Closing the writer completes the header and flushes the stream, whose errors it does not
    // report; reading the header back shows whether everything reached the disk.
    writer.reset();

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (temporary->getFile().createInputStream().release(), true));

    const auto complete = reader != nullptr
                       && reader->lengthInSamples == samplesWritten
                       && static_cast<int> (reader->numChannels) == channels
                       && juce::approximatelyEqual (reader->sampleRate, rate)
                       && temporary->getFile().getSize() >= samplesWritten * channels * (bitsPerSample / 8);
    reader.reset();

    if (! complete)
        return failure ("the file could not be written completely (is the disk full?)");

    if (! FileReplacement::replace (temporary->getTargetFile(), temporary->getFile()))
        return failure ("cannot move the finished file into place");

    return {};
}
