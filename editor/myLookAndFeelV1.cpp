/*
 * Draws a rotary slider by copying one square frame of a vertical filmstrip image over the knob's
 * area. setSkin picks the strip from the table of compiled-in images; drawRotarySlider then turns
 * the slider's own value into a frame through frameIndexFor and places it with destinationFor.
 * Without a valid strip it writes a short text in the area from noImageAreaFor instead.
 */
#include "editor/myLookAndFeelV1.h"
#include "VelmoraBinaryData.h"

#include <cmath>

namespace
{
    struct Skin
    {
        const char* name;
        const char* data;
        int size;
    };

    const Skin skins[] = {
        { "classic", BinaryData::rotary_classic_png, BinaryData::rotary_classic_pngSize },
        { "universe", BinaryData::rotary_universe_png, BinaryData::rotary_universe_pngSize },
        { "skull", BinaryData::rotary_skull_png, BinaryData::rotary_skull_pngSize },
        { "illuminati", BinaryData::rotary_illuminati_png, BinaryData::rotary_illuminati_pngSize },
        { "delorean", BinaryData::rotary_delorean_png, BinaryData::rotary_delorean_pngSize },
        { "clessidra", BinaryData::rotary_clessidra_png, BinaryData::rotary_clessidra_pngSize },
    };
}

myLookAndFeelV1::myLookAndFeelV1() = default;

myLookAndFeelV1::~myLookAndFeelV1() = default;

void myLookAndFeelV1::setSkin (juce::String skinName)
{
    // The image cache is keyed by the resource's address, so each skin is decoded once and shared.
    for (const auto& skin : skins)
        if (skinName == skin.name)
            filmstrip = juce::ImageCache::getFromMemory (skin.data, skin.size);
}

// With 100 frames, a value halfway through the range gives 0.5 * 99 = 49.5, so frame 50. If value,
// minimum and maximum are all equal, the division gives NaN, which fails the comparison below and
// yields frame 0.
int myLookAndFeelV1::frameIndexFor (double value, double minimum, double maximum, int frameCount) noexcept
{
    const auto position = (value - minimum) / (maximum - minimum);
    const auto index = std::ceil (position * (frameCount - 1));

    // Inside the range this changes nothing; it only keeps a stray value from reading past the strip.
    return index > 0.0 ? (int) juce::jmin (index, (double) (frameCount - 1)) : 0;
}

juce::Rectangle<int> myLookAndFeelV1::destinationFor (int x, int y, int width, int height) noexcept
{
    const auto halfWidth = (float) width * 0.5f;
    const auto halfHeight = (float) height * 0.5f;
    const auto radius = juce::jmin (halfHeight, halfWidth);
    // A 150 by 150 area at 0, 0 gives left -1, top 0 and side 150, so the picture starts one pixel
    // outside the area.
    const auto left = ((float) x + halfWidth) - radius - 1.0f;
    const auto top = ((float) y + halfHeight) - radius;
    const auto side = 2 * (int) radius;
    return { (int) left, (int) top, side, side };
}

juce::Rectangle<int> myLookAndFeelV1::noImageAreaFor (int width, int height) noexcept
{
    return juce::Rectangle<float> ((float) width * 0.65f * 0.5f + 1.0f, (float) height * 0.5f, (float) width * 0.35f, (float) height * 0.5f)
        .getSmallestIntegerContainer();
}

void myLookAndFeelV1::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float, juce::Slider& slider)
{
    if (! filmstrip.isValid())
    {
        g.setColour (juce::Colour (0xffffffff));
        g.drawFittedText ("No Image", noImageAreaFor (width, height), juce::Justification::centred, 1);
        return;
    }

    // Frames are as tall as the strip is wide, so height divided by width counts them; a strip
    // with frames of another shape would be cut at the wrong places.
    const auto frameSize = filmstrip.getWidth();
    const auto frameCount = filmstrip.getHeight() / frameSize;
    const auto frameIndex = frameIndexFor (slider.getValue(), slider.getMinimum(), slider.getMaximum(), frameCount);
    const auto destination = destinationFor (x, y, width, height);

    g.drawImage (filmstrip, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(), 0, frameIndex * frameSize, frameSize,
                 frameSize);
}
