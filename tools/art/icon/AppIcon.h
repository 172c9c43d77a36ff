#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/**
    The application icon, drawn as vectors: a dark rounded tile holding a knob's lit arc, as the
    knobs of the window draw it, around one period of a sine wave. The same layers are painted
    into PNG pictures of any size and written as SVG, so the two agree.
*/
namespace appicon
{
    /** The icon is designed on a square of this many units. */
    constexpr float designSize = 256.0f;

    /** One filled shape: a solid colour, or a gradient in design units. */
    struct Layer
    {
        juce::Path shape;
        juce::Colour colour;
        std::optional<juce::ColourGradient> gradient;
    };

    /** The layers, back to front, for a picture `pixelSize` pixels wide: below 64 pixels the
        strokes are made thicker, so that the arc and the wave stay legible. */
    std::vector<Layer> layers (float pixelSize = designSize);

    /** The icon painted into a square transparent ARGB picture. */
    juce::Image render (int pixelSize);

    /** The icon as a standalone SVG document on a 256-unit view box. */
    juce::String toSvg();

    /** The PNG sizes installed into the icon theme, as their folder names say (16x16, ...). */
    const std::vector<int>& pngSizes();

    /** The file names under which the generator writes each picture. */
    juce::String pngFileName (int pixelSize);
    juce::String svgFileName();
}
