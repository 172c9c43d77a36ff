#include "tools/art/filmstrips/Filmstrip.h"
#include "tools/art/icon/AppIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
    const juce::File resourcesFolder (VELMORA_RESOURCES_FOLDER);
    const juce::File iconFolder = resourcesFolder.getChildFile ("icons");

    struct Difference
    {
        double meanAbsolute = 0.0;   // over the four channels of every pixel, in 0..255
        int maximum = 0;
        int pixelsOver = 0;   // pixels with a channel more than `threshold` apart

        static constexpr int threshold = 16;
    };

    /** Compares two pictures of the same size channel by channel, colours premultiplied by
        their alpha (what a picture looks like composited onto anything). */
    Difference compare (const juce::Image& a, const juce::Image& b)
    {
        Difference d;
        long long sum = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto pa = a.getPixelAt (x, y).getPixelARGB();
                const auto pb = b.getPixelAt (x, y).getPixelARGB();
                const int channelsA[] { pa.getAlpha(), pa.getRed(), pa.getGreen(), pa.getBlue() };
                const int channelsB[] { pb.getAlpha(), pb.getRed(), pb.getGreen(), pb.getBlue() };
                int largest = 0;

                for (int c = 0; c < 4; ++c)
                {
                    const auto delta = std::abs (channelsA[c] - channelsB[c]);
                    largest = std::max (largest, delta);
                    sum += delta;
                }

                d.maximum = std::max (d.maximum, largest);
                d.pixelsOver += largest > Difference::threshold ? 1 : 0;
            }
        }

        d.meanAbsolute = (double) sum / (4.0 * a.getWidth() * a.getHeight());
        return d;
    }

    std::string describe (const Difference& d)
    {
        return "mean " + std::to_string (d.meanAbsolute) + ", largest " + std::to_string (d.maximum) + ", pixels over " + std::to_string (Difference::threshold)
            + ": " + std::to_string (d.pixelsOver);
    }
}

TEST (AppIcon, TheSvgShowsWhatThePngShows)
{
    // The SVG read back by the framework's own SVG parser and painted at 256 pixels, against the
    // picture painted directly: a wrong coordinate, winding rule, gradient or colour shows here.
    const auto svg = juce::parseXML (appicon::toSvg());
    ASSERT_NE (svg, nullptr);
    const auto drawable = juce::Drawable::createFromSVG (*svg);
    ASSERT_NE (drawable, nullptr);

    const int size = (int) appicon::designSize;
    juce::Image fromSvg (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (fromSvg);
        drawable->draw (g, 1.0f);   // in the SVG's own coordinates: its view box on 256 pixels
    }

    const auto difference = compare (fromSvg, appicon::render (size));
    // The coordinates are written to a thousandth of a unit: edges may move a fraction of a level.
    EXPECT_LT (difference.meanAbsolute, 0.05) << describe (difference);
    EXPECT_LE (difference.maximum, 8) << describe (difference);
}

TEST (AppIcon, TheCommittedFilesAreWhatTheGeneratorDraws)
{
    for (const auto size : appicon::pngSizes())
    {
        SCOPED_TRACE (size);
        const auto file = iconFolder.getChildFile (appicon::pngFileName (size));
        const auto committed = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (committed.isValid()) << "no picture at " << file.getFullPathName();
        ASSERT_EQ (committed.getBounds(), juce::Rectangle<int> (size, size));

        // Only the PNG round trip of translucent pixels may differ, by a level or so.
        const auto difference = compare (committed, appicon::render (size));
        EXPECT_LE (difference.maximum, 2) << describe (difference) << "; regenerate with velmora_icon (see tools/art/README.md)";
    }

    EXPECT_EQ (iconFolder.getChildFile (appicon::svgFileName()).loadFileAsString(), appicon::toSvg()) << "regenerate with velmora_icon (see tools/art/README.md)";
}

TEST (KnobFilmstrips, TheCommittedFilesAreWhatTheGeneratorDraws)
{
    // Each knob the window shows is a strip the generator draws now: a changed drawing that was
    // not written out, or a picture edited by hand, shows here.
    for (const auto& skin : filmstrips::makeAllSkins())
    {
        SCOPED_TRACE (skin->fileName());
        const auto file = resourcesFolder.getChildFile (skin->fileName());
        const auto committed = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (committed.isValid()) << "no picture at " << file.getFullPathName();

        const auto drawn = filmstrips::renderStrip (*skin);
        ASSERT_EQ (committed.getBounds(), drawn.getBounds());

        const auto difference = compare (committed, drawn);
        EXPECT_LE (difference.maximum, 2) << describe (difference) << "; regenerate with velmora_filmstrips (see tools/art/README.md)";
    }
}
