/*
 * Builds the icon as an ordered list of filled shapes on a 256-unit square and turns that list
 * into either a bitmap or SVG text. Strokes become outlines before they enter the list, so both
 * outputs need nothing but a plain fill. The picture size shapes the list as well as the bitmap
 * scale, because it sets the stroke widths and decides whether the marker bead appears. In both
 * outputs a layer's gradient wins over its colour, so a new kind of fill has to be added in both
 * places.
 */
#include "tools/art/icon/AppIcon.h"
#include "tools/art/filmstrips/Drawing.h"

namespace appicon
{
    namespace
    {
        // Ten units below the middle, because the arc is open at the bottom: with its stroke it
        // spans from y = 138 - 74 - 8 = 56 to about 198, which is nearly centred on 128.
        const juce::Point<float> knobCentre { 128.0f, 138.0f };
        constexpr float arcRadius = 74.0f;
        constexpr float arcWidth = 16.0f;
        constexpr float waveWidth = 12.0f;
        constexpr float litValue = 0.7f;   // how far the arc is lit, as a knob value

        /** A stroke `width` units wide, but at least `minimumPixels` wide at this picture size. */
        float strokeWidth (float width, float minimumPixels, float pixelSize)
        {
            // The minimum is converted from pixels to design units. For the arc at 16 pixels, 1.5
            // * 256 / 16 = 24 units beats the normal 16; from 24 pixels upwards the normal width
            // wins. The size must be above zero.
            return juce::jmax (width, minimumPixels * designSize / pixelSize);
        }

        juce::Path stroked (const juce::Path& centreLine, float width)
        {
            juce::Path outline;
            juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, centreLine);
            return outline;
        }

        juce::Path circle (juce::Point<float> centre, float radius)
        {
            juce::Path p;
            p.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
            return p;
        }

        /** One period of a sine across the knob, rising first. */
        juce::Path sineLine()
        {
            constexpr float left = 86.0f, right = 170.0f, amplitude = 26.0f;
            constexpr int segments = 64;
            juce::Path line;

            // The end is included, so 64 segments give 65 points and the wave finishes exactly at
            // the right edge.
            for (int i = 0; i <= segments; ++i)
            {
                const auto t = (float) i / (float) segments;
                // The sine is subtracted because y grows downwards. A quarter of the way along, t
                // = 0.25 gives the crest at (107, 112).
                const juce::Point<float> p { left + t * (right - left), knobCentre.y - amplitude * std::sin (juce::MathConstants<float>::twoPi * t) };

                // The first point has to open the sub-path, otherwise the line would start at the
                // origin.
                if (i == 0)
                    line.startNewSubPath (p);
                else
                    line.lineTo (p);
            }

            return line;
        }

        juce::String number (float v)
        {
            // Three decimals are far below a pixel at any size an icon is shown.
            auto text = juce::String (v, 3);

            // The test for a point protects whole numbers: "200.000" shrinks to "200" and stops
            // there, since the zeros left belong to the value.
            while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
                text = text.dropLastCharacters (1);

            // Tiny negative values round to "-0.000" and are trimmed to "-0", which is written as
            // a plain zero.
            return text == "-0" ? "0" : text;
        }

        juce::String point (juce::Point<float> p)
        {
            return number (p.x) + " " + number (p.y);
        }

        juce::String svgPathData (const juce::Path& path)
        {
            juce::StringArray commands;

            // The iterator has no element until next() has been called, so the call sits in the
            // loop condition.
            for (juce::Path::Iterator i (path); i.next();)
            {
                switch (i.elementType)
                {
                    case juce::Path::Iterator::startNewSubPath: commands.add ("M" + point ({ i.x1, i.y1 })); break;
                    case juce::Path::Iterator::lineTo: commands.add ("L" + point ({ i.x1, i.y1 })); break;
                    // Control points come before the end point in JUCE as in SVG, so the
                    // coordinates are copied in order. Capital letters mark them as absolute.
                    case juce::Path::Iterator::quadraticTo: commands.add ("Q" + point ({ i.x1, i.y1 }) + " " + point ({ i.x2, i.y2 })); break;
                    case juce::Path::Iterator::cubicTo:
                        commands.add ("C" + point ({ i.x1, i.y1 }) + " " + point ({ i.x2, i.y2 }) + " " + point ({ i.x3, i.y3 }));
                        break;
                    case juce::Path::Iterator::closePath: commands.add ("Z"); break;
                    default: break;
                }
            }

            return commands.joinIntoString (" ");
        }

        juce::String hexColour (juce::Colour c)
        {
            // The mask drops the alpha, which is written as a separate attribute. Padding keeps
            // leading zeros: 0x000a0b would otherwise become "#a0b", which SVG reads as a
            // three-digit short form of another colour.
            return "#" + juce::String::toHexString ((int) (c.getARGB() & 0xffffffu)).paddedLeft ('0', 6);
        }

        juce::String opacity (juce::Colour c)
        {
            return number (c.getFloatAlpha());
        }

        std::unique_ptr<juce::XmlElement> svgGradient (const juce::ColourGradient& gradient, const juce::String& id)
        {
            auto element = std::make_unique<juce::XmlElement> (gradient.isRadial ? "radialGradient" : "linearGradient");
            element->setAttribute ("id", id);
            // The points are in design units; without this attribute SVG would take them as
            // fractions of the filled shape's bounding box.
            element->setAttribute ("gradientUnits", "userSpaceOnUse");

            if (gradient.isRadial)
            {
                element->setAttribute ("cx", number (gradient.point1.x));
                element->setAttribute ("cy", number (gradient.point1.y));
                // A radial gradient in JUCE has its centre at point1 and reaches its last colour
                // at the distance of point2.
                element->setAttribute ("r", number (gradient.point1.getDistanceFrom (gradient.point2)));
            }
            else
            {
                element->setAttribute ("x1", number (gradient.point1.x));
                element->setAttribute ("y1", number (gradient.point1.y));
                element->setAttribute ("x2", number (gradient.point2.x));
                element->setAttribute ("y2", number (gradient.point2.y));
            }

            for (int i = 0; i < gradient.getNumColours(); ++i)
            {
                auto* stop = element->createNewChildElement ("stop");
                stop->setAttribute ("offset", number ((float) gradient.getColourPosition (i)));
                stop->setAttribute ("stop-color", hexColour (gradient.getColour (i)));

                // A stop is opaque by default, so the attribute is needed just for translucent
                // colours.
                if (! gradient.getColour (i).isOpaque())
                    stop->setAttribute ("stop-opacity", opacity (gradient.getColour (i)));
            }

            return element;
        }
    }

    // Coordinates stay in design units whatever the picture size. The order of the push_back calls
    // is the paint order, and a layer fills in either its colour or its gradient and leaves the
    // other empty.
    std::vector<Layer> layers (float pixelSize)
    {
        std::vector<Layer> result;

        // The tile, lit from above, with a faint light edge so that it stands off dark panels.
        const juce::Rectangle<float> tileArea { 16.0f, 16.0f, 224.0f, 224.0f };
        juce::Path tile;
        tile.addRoundedRectangle (tileArea, 50.0f);
        juce::ColourGradient tileFill (juce::Colour (0xff41337a), 0.0f, tileArea.getY(), juce::Colour (0xff10142a), 0.0f, tileArea.getBottom(), false);
        // The middle colour sits at y = 16 + 0.55 * 224, about 139, so the upper half holds most
        // of the change in brightness.
        tileFill.addColour (0.55, juce::Colour (0xff241f4a));
        result.push_back ({ tile, {}, tileFill });

        juce::Path edge;
        // Pulled in by half the 3-unit stroke, so the outer rim of the edge meets the tile's
        // border; the corner radius shrinks by the same 1.5 to keep the corners concentric.
        edge.addRoundedRectangle (tileArea.reduced (1.5f), 48.5f);
        result.push_back ({ stroked (edge, 3.0f), juce::Colours::white.withAlpha (0.14f), {} });

        // The knob's arc: the dim track over the whole sweep and the lit part up to the value.
        const auto arc = strokeWidth (arcWidth, 1.5f, pixelSize);
        // 0.7 of the 270-degree sweep is 189 degrees, so the lit part ends 54 degrees clockwise
        // from 12 o'clock.
        const auto valueAngle = filmstrips::angleFor (litValue);
        result.push_back (
            { filmstrips::strokedArc (knobCentre, arcRadius, filmstrips::minAngle, filmstrips::maxAngle, arc), juce::Colours::white.withAlpha (0.16f), {} });

        juce::ColourGradient litFill (juce::Colour (0xffff8a2a), 48.0f, 200.0f, juce::Colour (0xffff3d8b), 208.0f, 72.0f, false);
        litFill.addColour (0.5, juce::Colour (0xffff5a4e));
        // Same start, radius and width as the track, so it covers the track without a visible rim.
        result.push_back ({ filmstrips::strokedArc (knobCentre, arcRadius, filmstrips::minAngle, valueAngle, arc), {}, litFill });

        // The marker bead at the value, as the big knobs show it; too small to read below 32 pixels.
        if (pixelSize >= 32.0f)
        {
            const auto bead = filmstrips::polar (knobCentre, arcRadius, valueAngle);
            // The dark disc leaves a 2.5-unit ring around the white one and hides the rounded end
            // of the lit arc, whose radius is 8 at these sizes.
            result.push_back ({ circle (bead, 12.5f), juce::Colour (0xff101216), {} });
            result.push_back ({ circle (bead, 10.0f), juce::Colours::white, {} });
        }

        // The voice: one period of a sine.
        result.push_back ({ stroked (sineLine(), strokeWidth (waveWidth, 1.3f, pixelSize)), juce::Colour (0xfff3f0ff), {} });

        return result;
    }

    juce::Image render (int pixelSize)
    {
        // Cleared to transparent, so the area outside the tile's rounded corners stays
        // see-through.
        juce::Image image (juce::Image::ARGB, pixelSize, pixelSize, true);
        juce::Graphics g (image);
        // Lets the design units be painted directly; at 64 pixels the factor is 0.25.
        g.addTransform (juce::AffineTransform::scale ((float) pixelSize / designSize));

        for (const auto& layer : layers ((float) pixelSize))
        {
            if (layer.gradient.has_value())
                g.setGradientFill (*layer.gradient);
            else
                g.setColour (layer.colour);

            g.fillPath (layer.shape);
        }

        return image;
    }

    juce::String toSvg()
    {
        juce::XmlElement svg ("svg");
        svg.setAttribute ("xmlns", "http://www.w3.org/2000/svg");
        svg.setAttribute ("width", number (designSize));
        svg.setAttribute ("height", number (designSize));
        svg.setAttribute ("viewBox", "0 0 " + number (designSize) + " " + number (designSize));

        // Created before the paths, so the gradients come first in the document although they are
        // added while the paths are written.
        auto* defs = svg.createNewChildElement ("defs");
        int gradientNumber = 0;

        // The default size of 256 applies here, which gives the normal stroke widths and includes
        // the bead.
        for (const auto& layer : layers())
        {
            auto* path = svg.createNewChildElement ("path");
            path->setAttribute ("d", svgPathData (layer.shape));

            if (layer.gradient.has_value())
            {
                const auto id = "fill" + juce::String (++gradientNumber);
                // The defs element takes ownership of the gradient, hence the release.
                defs->addChildElement (svgGradient (*layer.gradient, id).release());
                path->setAttribute ("fill", "url(#" + id + ")");
            }
            else
            {
                path->setAttribute ("fill", hexColour (layer.colour));

                if (! layer.colour.isOpaque())
                    path->setAttribute ("fill-opacity", opacity (layer.colour));
            }

            // SVG fills by the non-zero rule unless told otherwise, so just even-odd shapes need
            // the attribute.
            if (! layer.shape.isUsingNonZeroWinding())
                path->setAttribute ("fill-rule", "evenodd");
        }

        juce::XmlElement::TextFormat format;
        format.newLineChars = "\n";
        return svg.toString (format);
    }

    const std::vector<int>& pngSizes()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid.
        static const std::vector<int> sizes { 16, 22, 24, 32, 48, 64, 128, 256, 512 };
        return sizes;
    }

    juce::String pngFileName (int pixelSize)
    {
        return "velmora-" + juce::String (pixelSize) + ".png";
    }

    juce::String svgFileName()
    {
        return "velmora.svg";
    }
}
