#pragma once

#include "RenderError.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <optional>

/**
    A WAV file (32-bit float) that appears at its place only when it is complete.

    The audio goes to a hidden temporary file beside the target; commit() checks what was written
    and moves it into place in one step. Until then, and whenever anything fails, the target stays
    exactly as it was, and the temporary file is removed when this object goes.

    A regular file is written only where a regular file or nothing is: a symbolic link is followed
    (the file it points to is replaced, the link stays), and anything else (a folder, a device, a
    pipe, a socket) is refused before anything is written.
*/
class WavFileOutput
{
public:
    static constexpr int bitsPerSample = 32;

    explicit WavFileOutput (const juce::File& target);
    ~WavFileOutput();

    /** Creates the temporary file. Exit code 8 if the target is not a regular file or nothing, or
        its folder cannot take the file. */
    std::optional<RenderError> open (double sampleRate, int numChannels);

    /** Appends the first numSamples samples of every channel; false if they could not be written. */
    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Finishes the file and moves it over the target. Exit code 8 if it could not be completed. */
    std::optional<RenderError> commit();

    const juce::File& getTarget() const noexcept   { return target; }

private:
    RenderError failure (const juce::String& why) const;

    juce::File target;
    juce::File destination;   // the target with its symbolic links followed
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 samplesWritten = 0;
    double rate = 0.0;
    int channels = 0;

    JUCE_DECLARE_NON_COPYABLE (WavFileOutput)
};
