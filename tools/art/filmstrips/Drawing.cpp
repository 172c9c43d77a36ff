#include "tools/art/filmstrips/Drawing.h"

namespace filmstrips
{
    juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
        return arc;
    }

    juce::Path strokedArc (juce::Point<float> centre, float radius, float fromAngle, float toAngle, float width)
    {
        juce::Path stroked;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (stroked, arcPath (centre, radius, fromAngle, toAngle));
        return stroked;
    }

    void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
    {
        juce::ColourGradient glow (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
        glow.addColour (0.35, colour.withMultipliedAlpha (0.55f));
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    }

    juce::Image makeSweepFill (int size, std::function<juce::Colour (float)> colourAt)
    {
        juce::Image image (juce::Image::ARGB, size, size, false);
        const auto centre = (float) size * 0.5f;

        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const auto dx = (float) x + 0.5f - centre;
                const auto dy = (float) y + 0.5f - centre;
                const auto angle = std::atan2 (dx, -dy);   // clockwise from 12 o'clock, like the arcs
                const auto position = juce::jlimit (0.0f, 1.0f, (angle - minAngle) / (maxAngle - minAngle));
                image.setPixelAt (x, y, colourAt (position));
            }
        }

        return image;
    }

    juce::Point<float> bigCentrePoint()
    {
        return { bigCentre, bigCentre };
    }

    void drawBigKnobBase (juce::Graphics& g, const BigKnobLook& look)
    {
        const auto c = bigCentrePoint();

        // Soft shadow below the knob, so that it stands off the white window.
        {
            const auto shadowCentre = c.translated (0.0f, 1.5f);
            juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.4f), shadowCentre, juce::Colours::black.withAlpha (0.0f),
                                         shadowCentre.translated (62.5f, 0.0f), true);
            shadow.addColour (0.9, juce::Colours::black.withAlpha (0.3f));
            g.setGradientFill (shadow);
            g.fillEllipse (juce::Rectangle<float> (125.0f, 125.0f).withCentre (shadowCentre));
        }

        // Rim: it carries the value ring and is lit from above.
        const auto rim = juce::Rectangle<float> ((ringRadius + ringWidth * 0.5f) * 2.0f, (ringRadius + ringWidth * 0.5f) * 2.0f).withCentre (c);
        g.setGradientFill (juce::ColourGradient::vertical (look.rimTop, rim.getY(), look.rimBottom, rim.getBottom()));
        g.fillEllipse (rim);

        // Face: vertical gradients only, since rows of one colour keep the PNG small.
        const auto face = juce::Rectangle<float> (faceRadius * 2.0f, faceRadius * 2.0f).withCentre (c);
        g.setGradientFill (juce::ColourGradient::vertical (look.faceTop, face.getY(), look.faceBottom, face.getBottom()));
        g.fillEllipse (face);
    }

    void drawBigKnobValue (juce::Graphics& g, float value, const juce::Image& sweepFill)
    {
        const auto c = bigCentrePoint();
        const auto angle = angleFor (value);

        // The lit arc fills the rim's width exactly, so that it adds no edges of its own.
        // Even at the minimum a short stub is lit, so the start of the ring reads as "on".
        const auto end = juce::jmax (angle, minAngle + 0.02f);
        g.setFillType (juce::FillType (sweepFill, juce::AffineTransform()));
        g.fillPath (strokedArc (c, ringRadius, minAngle, end, ringWidth));

        // Marker at the value: a white bead, the main cue for the knob position.
        const auto marker = polar (c, ringRadius, angle);
        const auto bead = juce::Rectangle<float> (ringWidth + 1.0f, ringWidth + 1.0f).withCentre (marker);
        g.setColour (juce::Colour (0xff101216));
        g.fillEllipse (bead.expanded (1.0f));
        g.setColour (juce::Colours::white);
        g.fillEllipse (bead);
    }
}
