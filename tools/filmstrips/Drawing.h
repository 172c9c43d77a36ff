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

    // Shadow, bezel, face and the empty groove of the value ring of a big knob.
    struct BigKnobLook
    {
        juce::Colour faceCentre;
        juce::Colour faceEdge;
        juce::Colour bezelTop { 0xff6b7080 };
        juce::Colour bezelBottom { 0xff15171d };
    };

    constexpr float bigCentre = 64.0f;
    constexpr float ringRadius = 51.0f;
    constexpr float innerRadius = 46.0f; // room left inside the ring for the skin's picture

    void drawBigKnobBase (juce::Graphics& g, const BigKnobLook& look);

    // The lit part of the ring, from the minimum to the value, with its glow and end marker.
    void drawBigKnobValue (juce::Graphics& g, float value, const juce::Image& sweepFill, juce::Colour markerGlow);

    juce::Point<float> bigCentrePoint();
}
