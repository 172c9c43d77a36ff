/*
 * Saves a picture as a PNG and judges the result by the bytes on disk, not by what the encoder
 * reported. Each step returns early with a reason, so an empty string means that the whole chain
 * passed. The header is checked before the decoder runs, because a decoder would also accept
 * layouts such as greyscale or interlaced.
 */
#include "tools/art/PngFile.h"

#include <cstring>

namespace art
{
    // PNG stores its numbers most significant byte first. Each byte is widened to unsigned before
    // its shift, so the bytes 00 00 01 2c give 256 + 44 = 300 whatever the host's byte order.
    static juce::uint32 readBigEndian32 (const juce::uint8* bytes)
    {
        return ((juce::uint32) bytes[0] << 24) | ((juce::uint32) bytes[1] << 16) | ((juce::uint32) bytes[2] << 8) | (juce::uint32) bytes[3];
    }

    juce::String checkPngHeader (const juce::MemoryBlock& data, int expectedWidth, int expectedHeight)
    {
        static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        // The 33 bytes needed below are 8 of signature, 4 of length, 4 of type, 13 of data and 4
        // of checksum. The size is tested first, so a short or empty block is never read.
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());

        // Signature, then the IHDR chunk: length 13, type, width, height, depth, colour type,
        // compression, filter, interlace.
        if (data.getSize() < 33 || std::memcmp (bytes, signature, sizeof (signature)) != 0)
            return "not a PNG file";

        if (readBigEndian32 (bytes + 8) != 13 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
            return "PNG does not start with an IHDR chunk";

        const auto width = (int) readBigEndian32 (bytes + 16);
        const auto height = (int) readBigEndian32 (bytes + 20);

        if (width != expectedWidth || height != expectedHeight)
            return "PNG is " + juce::String (width) + "x" + juce::String (height) + ", expected " + juce::String (expectedWidth) + "x"
                + juce::String (expectedHeight);

        if (bytes[24] != 8)
            return "PNG has " + juce::String ((int) bytes[24]) + " bits per channel, expected 8";

        if (bytes[25] != 6)
            return "PNG colour type is " + juce::String ((int) bytes[25]) + ", expected 6 (RGBA)";

        if (bytes[28] != 0)
            return "PNG is interlaced";

        return {};
    }

    juce::String writePng (const juce::Image& image, const juce::File& file)
    {
        // The stream appends to an existing file, so the old one goes first.
        if (file.exists() && ! file.deleteFile())
            return "cannot replace " + file.getFullPathName();

        {
            juce::FileOutputStream stream (file);

            if (! stream.openedOk())
                return "cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();

            juce::PNGImageFormat png;

            if (! png.writeImageToStream (image, stream))
                return "PNG encoder failed for " + file.getFullPathName();

            // Buffered bytes may reach the disk only here, so the status has to be read after the
            // flush to catch a late write error.
            stream.flush();

            if (stream.getStatus().failed())
                return "cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
        }

        // The stream's scope has ended, which closes the file before it is read back.
        juce::MemoryBlock written;

        if (! file.loadFileAsData (written))
            return "cannot read back " + file.getFullPathName();

        const auto headerProblem = checkPngHeader (written, image.getWidth(), image.getHeight());

        if (headerProblem.isNotEmpty())
            return file.getFileName() + ": " + headerProblem;

        const auto decoded = juce::ImageFileFormat::loadFrom (written.getData(), written.getSize());

        if (! decoded.isValid() || decoded.getBounds() != image.getBounds())
            return file.getFileName() + ": written PNG does not decode to the drawn size";

        return {};
    }
}
