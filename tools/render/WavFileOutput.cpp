#include "tools/render/WavFileOutput.h"
#include "state/FileKind.h"

WavFileOutput::WavFileOutput (const std::string& targetPath, StagedFile::Options options)
    : target (targetPath),
      file (targetPath, std::move (options))
{
}

WavFileOutput::~WavFileOutput()
{
    // The writer holds the temporary file's stream, which must go before the file does.
    writer.reset();
}

RenderError WavFileOutput::failure (const juce::String& why) const
{
    return { ExitCode::unwritableOutput, "cannot write '" + FileKind::printable (target) + "': " + why };
}

std::optional<RenderError> WavFileOutput::open (double sampleRate, int numChannels)
{
    juce::String whyNot;
    auto stream = file.open (whyNot);

    if (stream == nullptr)
        return failure (whyNot);

    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return failure ("no WAV writer for " + juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");

    stream.release();   // the writer owns it now
    return {};
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

RenderError WavFileOutput::writeFailure() const
{
    const auto why = file.getWriteError();
    return failure (why.isNotEmpty() ? why : "writing the audio failed");
}

std::optional<RenderError> WavFileOutput::commit()
{
    // Deleting the writer completes the header; the StagedFile then checks what reached the disk.
    writer.reset();
    juce::String whyNot;

    if (! file.commit (whyNot))
        return failure (whyNot);

    return {};
}
