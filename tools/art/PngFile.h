#pragma once

#include <juce_graphics/juce_graphics.h>

namespace art
{
    /** Writes the picture as an 8-bit RGBA PNG file, replacing the file, then reads it back and
        checks its header and size, so that a picture the framework cannot load is never
        committed. Returns an empty string on success, else a one-line reason. */
    juce::String writePng (const juce::Image& image, const juce::File& file);

    /** Checks a PNG file's header: the expected size, 8 bits per channel, RGBA, not interlaced.
        Returns an empty string when it fits, else a one-line reason. */
    juce::String checkPngHeader (const juce::MemoryBlock& data, int expectedWidth, int expectedHeight);
}
