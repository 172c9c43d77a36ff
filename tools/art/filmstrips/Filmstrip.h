#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace filmstrips
{
    // Number of frames in every strip: frame 0 is the knob at its minimum, the last one at its maximum.
    constexpr int numFrames = 256;

    // One knob look: it draws a single square frame for a normalised knob value in [0, 1].
    class Skin
    {
    public:
        virtual ~Skin() = default;

        virtual juce::String fileName() const = 0;
        virtual int frameSize() const = 0;
        virtual void drawFrame (juce::Graphics& g, float value) const = 0;
    };

    std::unique_ptr<Skin> makeClassicSkin();
    std::unique_ptr<Skin> makeGalaxySkin();
    std::unique_ptr<Skin> makeSkullSkin();
    std::unique_ptr<Skin> makePyramidSkin();
    std::unique_ptr<Skin> makeRetroGaugeSkin();
    std::unique_ptr<Skin> makeHourglassSkin();

    std::vector<std::unique_ptr<Skin>> makeAllSkins();

    // Value shown by a frame: evenly spaced so that both ends are hit exactly.
    float valueForFrame (int frame);

    // All frames stacked top to bottom in one transparent ARGB image.
    juce::Image renderStrip (const Skin& skin);

    // A sheet of a few frames of each strip on white, scaled as the editor shows them, for a quick look.
    juce::Image makeContactSheet (const std::vector<std::unique_ptr<Skin>>& skins, const std::vector<juce::Image>& strips);
}
