/*
 * Turns knob skins into vertical film strips, stores a strip as a PNG file and lays sample frames
 * out for viewing by eye. A skin supplies its frame size and draws itself for a value from 0 to 1,
 * and the strip holds those frames from top to bottom in rising order of value. Saving ends with
 * reading the file back and checking it, and problems are returned as text, with an empty string
 * for success. The contact sheet cuts its samples from finished strips, so the strips must be
 * rendered first and be in the same order as the skins.
 */
#include "Filmstrip.h"

#include <cstring>
#include <iterator>

namespace filmstrips
{
    std::vector<std::unique_ptr<Skin>> makeAllSkins()
    {
        std::vector<std::unique_ptr<Skin>> skins;
        skins.push_back (makeClassicSkin());
        skins.push_back (makeGalaxySkin());
        skins.push_back (makeSkullSkin());
        skins.push_back (makePyramidSkin());
        skins.push_back (makeRetroGaugeSkin());
        skins.push_back (makeHourglassSkin());
        return skins;
    }

    // Divides by one less than the count so that the last frame reaches exactly 1, the knob's
    // maximum.
    float valueForFrame (int frame)
    {
        return (float) frame / (float) (numFrames - 1);
    }

    juce::Image renderStrip (const Skin& skin)
    {
        const auto size = skin.frameSize();
        juce::Image strip (juce::Image::ARGB, size, size * numFrames, true);
        juce::Graphics g (strip);

        for (int frame = 0; frame < numFrames; ++frame)
        {
            // The clip keeps soft edges of one frame from bleeding into its neighbours.
            juce::Graphics::ScopedSaveState state (g);
            // The clip must come before the origin moves, because it is given in strip
            // coordinates: frame 2 of a 128-pixel skin covers rows 256 to 383. The saved state
            // undoes both, so offsets do not add up from frame to frame.
            g.reduceClipRegion (0, frame * size, size, size);
            g.setOrigin (0, frame * size);
            skin.drawFrame (g, valueForFrame (frame));
        }

        return strip;
    }

    static juce::uint32 readBigEndian32 (const juce::uint8* bytes)
    {
        // Each byte is widened to unsigned before the shift, so a first byte of 0x80 or more does
        // not overflow a signed int.
        return ((juce::uint32) bytes[0] << 24) | ((juce::uint32) bytes[1] << 16) | ((juce::uint32) bytes[2] << 8) | (juce::uint32) bytes[3];
    }

    // The minimum of 33 bytes is the 8-byte signature plus the whole IHDR chunk: 4 for the length,
    // 4 for the type, 13 of data and 4 of checksum. Testing it first keeps the fixed offsets
    // below, up to 28, inside the block.
    juce::String checkPngHeader (const juce::MemoryBlock& data, int expectedWidth, int expectedHeight)
    {
        static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());

        // Signature, then the IHDR chunk: length 13, type, width, height, depth, colour type,
        // compression, filter, interlace.
        if (data.getSize() < 33 || std::memcmp (bytes, signature, sizeof (signature)) != 0)
            return "not a PNG file";

        if (readBigEndian32 (bytes + 8) != 13 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
            return "PNG does not start with an IHDR chunk";

        // The chunk's data starts at offset 16, after the signature, length and type.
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

    juce::String writeStrip (const juce::Image& strip, const juce::File& file)
    {
        // The stream appends to an existing file, so the old one goes first.
        if (file.exists() && ! file.deleteFile())
            return "cannot replace " + file.getFullPathName();

        {
            // The inner scope closes the stream before the file is read back.
            juce::FileOutputStream stream (file);

            if (! stream.openedOk())
                return "cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();

            juce::PNGImageFormat png;

            if (! png.writeImageToStream (strip, stream))
                return "PNG encoder failed for " + file.getFullPathName();

            // Pushes buffered bytes out first, so that a failure such as a full disk shows up in
            // the status tested next.
            stream.flush();

            if (stream.getStatus().failed())
                return "cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
        }

        juce::MemoryBlock written;

        if (! file.loadFileAsData (written))
            return "cannot read back " + file.getFullPathName();

        const auto headerProblem = checkPngHeader (written, strip.getWidth(), strip.getHeight());

        if (headerProblem.isNotEmpty())
            return file.getFileName() + ": " + headerProblem;

        // A good header says nothing about the pixel data behind it, so the whole picture is
        // decoded too. The comparison covers the size, not the pixels.
        const auto decoded = juce::ImageFileFormat::loadFrom (written.getData(), written.getSize());

        if (! decoded.isValid() || decoded.getBounds() != strip.getBounds())
            return file.getFileName() + ": written PNG does not decode to the drawn size";

        return {};
    }

    juce::Image makeContactSheet (const std::vector<std::unique_ptr<Skin>>& skins, const std::vector<juce::Image>& strips)
    {
        // From the first position to the last in about equal steps; each strip must hold at least
        // 256 frames.
        const int shownFrames[] = { 0, 64, 128, 192, 255 };
        constexpr int cell = 160;
        constexpr int bigSize = 150;
        const auto columns = (int) std::size (shownFrames);

        // Small skins get a row at their real size and one enlarged to the big knobs' size.
        int rows = 0;

        // Counted beforehand because the sheet's height depends on it. The limit of 100 must match
        // the one that chooses the shown sizes below, or rows would be missing or left blank.
        for (auto& skin : skins)
            rows += skin->frameSize() < 100 ? 2 : 1;

        juce::Image sheet (juce::Image::RGB, cell * columns, cell * rows, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::white);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        int row = 0;

        for (size_t i = 0; i < skins.size(); ++i)
        {
            const auto size = skins[i]->frameSize();
            std::vector<int> shownSizes;

            if (size < 100)
                shownSizes = { size, bigSize };
            else
                shownSizes = { bigSize };

            for (auto shown : shownSizes)
            {
                for (int column = 0; column < columns; ++column)
                {
                    // Frame 64 of a 128-pixel skin, for example, starts at row 8192 of its strip.
                    const auto frame = strips[i].getClippedImage ({ 0, shownFrames[column] * size, size, size });
                    // Centres the picture in its cell: a 150-pixel picture in column 2 starts at
                    // 320 + 5 = 325.
                    const auto x = column * cell + (cell - shown) / 2;
                    const auto y = row * cell + (cell - shown) / 2;
                    g.drawImage (frame, x, y, shown, shown, 0, 0, size, size);
                }

                ++row;
            }
        }

        return sheet;
    }
}
