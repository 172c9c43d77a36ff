/*
 * Turns knob skins into vertical strips of frames and lays a few of those frames out on a preview
 * sheet. A strip is made by asking one skin to draw itself once per frame, with the frame number
 * mapped to a knob value. The sheet pairs skins and strips by index, so the strips must be passed
 * in the same order as their skins, one for each.
 */
#include "tools/art/filmstrips/Filmstrip.h"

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

    float valueForFrame (int frame)
    {
        // The divisor is 255, not 256, so frame 255 gives exactly 1; frame 51 gives 0.2.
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
            // Clip first, then move the origin: the clip is given in strip coordinates, so frame 2
            // of a 50-pixel skin starts at y = 100. The saved state undoes both, and any transform
            // the skin adds, before the next frame.
            g.reduceClipRegion (0, frame * size, size, size);
            g.setOrigin (0, frame * size);
            skin.drawFrame (g, valueForFrame (frame));
        }

        return strip;
    }

    juce::Image makeContactSheet (const std::vector<std::unique_ptr<Skin>>& skins, const std::vector<juce::Image>& strips)
    {
        const int shownFrames[] = { 0, 64, 128, 192, 255 };
        constexpr int cell = 160;
        constexpr int bigSize = 150;
        const auto columns = (int) std::size (shownFrames);

        // Small skins get a row at their real size and one enlarged to the big knobs' size.
        int rows = 0;

        // This size limit must match the one in the drawing loop, or the sheet's height no longer
        // fits the rows drawn.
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
                    const auto frame = strips[i].getClippedImage ({ 0, shownFrames[column] * size, size, size });
                    // Centres the picture in its cell: a 50-pixel frame gets a margin of (160 -
                    // 50) / 2 = 55, an enlarged one 5.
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
