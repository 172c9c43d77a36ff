#include "Drawing.h"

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
                const auto angle = std::atan2 (dx, -dy); // clockwise from 12 o'clock, like the arcs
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
            juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.4f), shadowCentre,
                                         juce::Colours::black.withAlpha (0.0f), shadowCentre.translated (62.5f, 0.0f), true);
            shadow.addColour (0.9, juce::Colours::black.withAlpha (0.3f));
            g.setGradientFill (shadow);
            g.fillEllipse (juce::Rectangle<float> (125.0f, 125.0f).withCentre (shadowCentre));
        }

        // Bezel: lit from above.
        const auto bezel = juce::Rectangle<float> (120.0f, 120.0f).withCentre (c);
        g.setGradientFill (juce::ColourGradient::vertical (look.bezelTop, bezel.getY(), look.bezelBottom, bezel.getBottom()));
        g.fillEllipse (bezel);

        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawEllipse (bezel.reduced (0.8f), 0.8f);

        // Face, with a dark seam between it and the bezel.
        const auto face = juce::Rectangle<float> (113.0f, 113.0f).withCentre (c);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillEllipse (face.expanded (1.0f));

        // A vertical gradient: rows of equal colour keep the PNG small.
        g.setGradientFill (juce::ColourGradient::vertical (look.faceCentre, face.getY(), look.faceEdge, face.getBottom()));
        g.fillEllipse (face);

        // Groove of the value ring: sunk into the face, with its lower lip catching the light.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillPath (strokedArc (c, ringRadius, minAngle, maxAngle, 7.0f));
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillPath (strokedArc (c, ringRadius + 3.6f, minAngle, maxAngle, 0.8f));
    }

    void drawBigKnobValue (juce::Graphics& g, float value, const juce::Image& sweepFill, juce::Colour markerGlow)
    {
        const auto c = bigCentrePoint();
        const auto angle = angleFor (value);

        // Even at the minimum a short lit stub remains, so the start of the ring reads as "on".
        const auto end = juce::jmax (angle, minAngle + 0.02f);
        const juce::FillType sweep (sweepFill, juce::AffineTransform());

        // Glow: wider and fainter copies of the arc under the lit core.
        const float glowWidths[] = { 13.0f, 9.0f };
        const float glowAlphas[] = { 0.16f, 0.3f };

        for (size_t i = 0; i < std::size (glowWidths); ++i)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setFillType (sweep);
            g.setOpacity (glowAlphas[i]);
            g.fillPath (strokedArc (c, ringRadius, minAngle, end, glowWidths[i]));
        }

        g.setFillType (sweep);
        g.setOpacity (1.0f);
        g.fillPath (strokedArc (c, ringRadius, minAngle, end, 4.6f));

        // Hot white core of the lit arc.
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.fillPath (strokedArc (c, ringRadius, minAngle, end, 1.2f));

        // Marker at the value: a bright bead with a halo, the main cue for the knob position.
        const auto marker = polar (c, ringRadius, angle);
        fillGlow (g, marker, 9.0f, markerGlow.withAlpha (0.8f));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.4f, 6.4f).withCentre (marker));
        g.setColour (markerGlow.darker (0.6f));
        g.drawEllipse (juce::Rectangle<float> (6.4f, 6.4f).withCentre (marker), 0.7f);
    }
}
