#pragma once

#include "tools/render/RenderError.h"
#include "state/StagedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <optional>
#include <string>

/**
    A WAV file (32-bit float) that appears at its place only when it is complete: written through
    a StagedFile, so that until commit(), and whenever anything fails, the target stays exactly as
    it was and no temporary file is left. What may be written over is the StagedFile's rule.
*/
class WavFileOutput
{
public:
    static constexpr int bitsPerSample = 32;

    explicit WavFileOutput (const juce::File& targetFile)
        : WavFileOutput (targetFile.getFullPathName().toStdString(), StagedFile::Options())
    {
    }

    /** The target named by the bytes of its path. */
    WavFileOutput (const std::string& targetPath, StagedFile::Options options);
    ~WavFileOutput();

    /** Creates the temporary file. Exit code 8 if the target may not be written over, or its
        folder cannot take the file. */
    std::optional<RenderError> open (double sampleRate, int numChannels);

    /** Appends the first numSamples samples of every channel; false if they could not be written. */
    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Exit code 8 with the reason a write() failed. */
    RenderError writeFailure() const;

    /** Finishes the file and moves it over the target. Exit code 8 if it could not be completed. */
    std::optional<RenderError> commit();

private:
    RenderError failure (const juce::String& why) const;

    std::string target;
    StagedFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (WavFileOutput)
};
