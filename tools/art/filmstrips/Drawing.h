#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Helpers shared by the knob skins. Big skins are drawn in a 128-unit square.
namespace filmstrips
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // The knob sweeps 270 degrees, clockwise from lower left to lower right (0 = 12 o'clock).
    constexpr float minAngle = -0.75f * pi;
    constexpr float maxAngle = 0.75f * pi;

    inline float angleFor (float value)
    {
        return minAngle + value * (maxAngle - minAngle);
    }

    inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        return centre.getPointOnCircumference (radius, angle);
    }

    juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle);
    juce::Path strokedArc (juce::Point<float> centre, float radius, float fromAngle, float toAngle, float width);

    // Circle filled with a colour at its centre that fades to nothing at its edge.
    void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

    // Square image whose colour follows the angle around its centre: colourAt gets 0 at the
    // knob's minimum angle and 1 at its maximum, so a filled arc shows a colour sweep.
    juce::Image makeSweepFill (int size, std::function<juce::Colour (float)> colourAt);

    // A big knob: a dark rim that carries the value ring, around a face holding the skin's picture.
    struct BigKnobLook
    {
        juce::Colour faceTop;
        juce::Colour faceBottom;
        juce::Colour rimTop { 0xff4a4f5c };
        juce::Colour rimBottom { 0xff121419 };
    };

    constexpr float bigCentre = 64.0f;
    constexpr float ringRadius = 58.0f;
    constexpr float ringWidth = 7.0f;
    constexpr float faceRadius = ringRadius - ringWidth * 0.5f;
    constexpr float innerRadius = faceRadius - 1.5f;   // room left for the skin's picture

    void drawBigKnobBase (juce::Graphics& g, const BigKnobLook& look);

    // The lit part of the ring, from the minimum to the value, and the marker at its end.
    void drawBigKnobValue (juce::Graphics& g, float value, const juce::Image& sweepFill);

    juce::Point<float> bigCentrePoint();
}
