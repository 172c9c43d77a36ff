// "Clessidra" (hourglass) knob: sand runs from the upper bulb into the lower one as the knob
// turns up, inside an amber value ring.

#include "tools/art/filmstrips/Drawing.h"
#include "tools/art/filmstrips/Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        // Both bulbs are mirrored about this height, so the glass runs from y = 33 to y = 95.
        constexpr float neckY = 64.0f;
        constexpr float bulbLength = 31.0f;   // from the neck to the end of a bulb
        constexpr float neckHalfWidth = 1.6f;
        constexpr float bulbHalfWidth = 16.5f;
        constexpr int profileSteps = 64;

        // Half-width of a bulb at a distance d from the neck (0 .. bulbLength): a narrow throat
        // that swells into a round bulb and closes a little at its end.
        float bulbHalfWidthAt (float d)
        {
            // Past the ends the distance is clamped, which also keeps the powers below free of
            // negative bases.
            const auto t = juce::jlimit (0.0f, 1.0f, d / bulbLength);
            // The swell peaks at 80% of the length, where the half-width is 16.5. From there the
            // closing factor falls from 1 to 0.85, which leaves about 14.3 at the end; at the neck
            // the swell is 0 and the half-width is 1.6.
            const auto swell = std::sin (juce::jmin (1.0f, t * 1.25f) * pi * 0.5f);
            const auto closing = t > 0.8f ? 1.0f - 0.15f * std::pow ((t - 0.8f) / 0.2f, 2.0f) : 1.0f;
            return neckHalfWidth + (bulbHalfWidth - neckHalfWidth) * std::pow (swell, 1.6f) * closing;
        }

        // Volume of sand held between the neck and a distance d: a solid of revolution.
        float volumeUpTo (float d)
        {
            float volume = 0.0f;
            // Adds up 64 thin discs, each measured at its middle. The factor pi is left out, which
            // is harmless as long as these volumes are compared just with one another. A distance
            // of 0 gives 0.
            const auto step = d / (float) profileSteps;

            for (int i = 0; i < profileSteps; ++i)
                volume += juce::square (bulbHalfWidthAt (((float) i + 0.5f) * step)) * step;

            return volume;
        }

        // Distance from the neck at which the sand holds the given volume.
        float levelForVolume (float volume)
        {
            // Bisection works because the volume grows steadily with the distance. Thirty halvings
            // shrink the 31-unit range to far less than a pixel. A volume of 0 ends practically at
            // the neck, and one larger than the bulb ends at its far end.
            float low = 0.0f, high = bulbLength;

            for (int i = 0; i < 30; ++i)
            {
                const auto mid = 0.5f * (low + high);
                (volumeUpTo (mid) < volume ? low : high) = mid;
            }

            return 0.5f * (low + high);
        }

        // Traces one closed outline: down the left side from the top to the neck and on to the
        // bottom, then up the right side. The sand is clipped to this shape, so it must stay a
        // single closed area.
        juce::Path makeGlass()
        {
            juce::Path glass;
            glass.startNewSubPath (64.0f - bulbHalfWidthAt (bulbLength), neckY - bulbLength);

            for (int i = profileSteps; i >= 0; --i)
            {
                const auto d = bulbLength * (float) i / (float) profileSteps;
                glass.lineTo (64.0f - bulbHalfWidthAt (d), neckY - d);
            }

            // Starts at 1 because the neck point is already in the path.
            for (int i = 1; i <= profileSteps; ++i)
            {
                const auto d = bulbLength * (float) i / (float) profileSteps;
                glass.lineTo (64.0f - bulbHalfWidthAt (d), neckY + d);
            }

            // Starting at the far end again draws the flat floor from left to right. Closing the
            // path later draws the flat top.
            for (int i = profileSteps; i >= 0; --i)
            {
                const auto d = bulbLength * (float) i / (float) profileSteps;
                glass.lineTo (64.0f + bulbHalfWidthAt (d), neckY + d);
            }

            for (int i = 1; i <= profileSteps; ++i)
            {
                const auto d = bulbLength * (float) i / (float) profileSteps;
                glass.lineTo (64.0f + bulbHalfWidthAt (d), neckY - d);
            }

            glass.closeSubPath();
            return glass;
        }

        juce::Colour amber (float position)
        {
            return juce::Colour (0xffe0782a).interpolatedWith (juce::Colour (0xffffd470), position);
        }

        // Sand moves between the bulbs by volume, not by height, so the total stays the same in
        // each frame. The layers go from back to front: tinted glass, sand, outline and
        // reflections, frame, value ring.
        class HourglassSkin final : public Skin
        {
        public:
            HourglassSkin()
                : glass (makeGlass()),
                  bulbVolume (volumeUpTo (bulbLength)),
                  sandVolume (0.72f * bulbVolume)
            {
            }

            juce::String fileName() const override { return "rotary_clessidra.png"; }
            int frameSize() const override { return 128; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                g.addTransform (juce::AffineTransform::scale ((float) frameSize() / 128.0f));
                drawBigKnobBase (g, { juce::Colour (0xff22335a), juce::Colour (0xff080d1c) });

                // A faint tint behind the sand, so that the empty parts of the bulbs show up
                // against the face.
                g.setColour (juce::Colour (0xff9fc4ff).withAlpha (0.06f));
                g.fillPath (glass);
                drawSand (g, value);
                drawGlass (g);
                drawFrameParts (g);
                drawBigKnobValue (g, value, sweep);
            }

        private:
            void drawSand (juce::Graphics& g, float value) const
            {
                juce::Graphics::ScopedSaveState state (g);
                // The sand shapes below are simply wide, from x = 30 to 98; this clip gives them
                // the curve of the glass. It ends with the method, since the posts stand outside
                // the glass.
                g.reduceClipRegion (glass);

                const juce::Colour light (0xfff6cf78), dark (0xffc98a32);
                // At value 0.25, three quarters of the sand is still above and one quarter below.
                const auto topVolume = sandVolume * (1.0f - value);
                const auto bottomVolume = sandVolume * value;

                // Upper bulb: sand lies from the neck up to its level, dipping where it drains.
                if (topVolume > 0.0f)
                {
                    // In the upper bulb sand rests on the neck, so the level is measured upwards
                    // from there, towards smaller y.
                    const auto level = neckY - levelForVolume (topVolume);
                    // The dip is at most 3 units and at most a quarter of the sand's depth, so
                    // shallow sand is not hollowed out below the neck. At value 0 nothing has
                    // drained yet and the surface is flat.
                    const auto dip = juce::jmin (3.0f, (neckY - level) * 0.25f) * (value > 0.0f ? 1.0f : 0.0f);
                    juce::Path sand;
                    sand.startNewSubPath (30.0f, level);
                    // A quadratic curve reaches half of its control point's offset, so twice the
                    // dip is given to sink the middle by exactly one dip.
                    sand.quadraticTo (64.0f, level + 2.0f * dip, 98.0f, level);
                    sand.lineTo (98.0f, neckY + 0.5f);
                    sand.lineTo (30.0f, neckY + 0.5f);
                    sand.closeSubPath();
                    g.setGradientFill (juce::ColourGradient::vertical (light, level, dark, neckY));
                    g.fillPath (sand);
                }

                // Lower bulb: a heap, peaked under the falling stream.
                const auto floorY = neckY + bulbLength;

                if (bottomVolume > 0.0f)
                {
                    // Here the free space lies next to the neck and the sand beyond it, so the
                    // level is found from the empty volume. At value 1 the sand fills 72% of the
                    // bulb and the level is where the first 28% ends.
                    const auto level = neckY + levelForVolume (bulbVolume - bottomVolume);
                    // A thin layer gets a low heap: 5 units of sand give 5 * 0.6 + 0.5 = 3.5, and
                    // the height stops at 6 for deeper sand. The curve's peak is half a heap above
                    // the level and its ends are half a heap below.
                    const auto heap = juce::jmin (6.0f, (floorY - level) * 0.6f + 0.5f);
                    juce::Path sand;
                    sand.startNewSubPath (30.0f, level + heap * 0.5f);
                    sand.quadraticTo (64.0f, level - heap * 1.5f, 98.0f, level + heap * 0.5f);
                    sand.lineTo (98.0f, floorY + 1.0f);
                    sand.lineTo (30.0f, floorY + 1.0f);
                    sand.closeSubPath();
                    g.setGradientFill (juce::ColourGradient::vertical (light, level - heap, dark, floorY));
                    g.fillPath (sand);
                }

                // The stream while sand is still running.
                if (value > 0.0f && value < 1.0f)
                {
                    // The same level as for the heap, so the stream grows shorter as the lower
                    // bulb fills. At 1.2 units wide it fits through the neck, which is 3.2 wide.
                    const auto bottomLevel = neckY + levelForVolume (bulbVolume - bottomVolume);
                    g.setColour (light);
                    g.fillRect (juce::Rectangle<float> (63.4f, neckY - 1.0f, 1.2f, bottomLevel - neckY));
                }
            }

            void drawGlass (juce::Graphics& g) const
            {
                // Outline and reflections on the left of each bulb.
                g.setColour (juce::Colour (0xffd8ecff).withAlpha (0.55f));
                g.strokePath (glass, juce::PathStrokeType (1.0f));

                // -1 draws in the upper bulb and 1 in the lower one.
                for (auto direction : { -1.0f, 1.0f })
                {
                    juce::Path shine;
                    // The reflection is set 3 units in from the glass, so it must start away from
                    // the neck: at the neck itself, 64 - 1.6 + 3 = 65.4 would already be right of
                    // the centre.
                    const auto from = 8.0f, to = bulbLength - 6.0f;
                    shine.startNewSubPath (64.0f - bulbHalfWidthAt (from) + 3.0f, neckY + direction * from);

                    for (int i = 1; i <= 16; ++i)
                    {
                        const auto d = from + (to - from) * (float) i / 16.0f;
                        shine.lineTo (64.0f - bulbHalfWidthAt (d) + 3.0f, neckY + direction * d);
                    }

                    g.setColour (juce::Colours::white.withAlpha (0.45f));
                    g.strokePath (shine, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                }
            }

            void drawFrameParts (juce::Graphics& g) const
            {
                const juce::Colour woodLight (0xffa4683a), woodDark (0xff5a3418);
                const juce::Colour brassLight (0xfff3d48a), brassDark (0xff8a6424);

                // Turned posts on both sides.
                for (auto x : { 43.0f, 85.0f })
                {
                    const auto post = juce::Rectangle<float> (x - 1.8f, 32.0f, 3.6f, 64.0f);
                    g.setGradientFill (juce::ColourGradient::horizontal (brassLight, post.getX(), brassDark, post.getRight()));
                    g.fillRoundedRectangle (post, 1.5f);

                    // The beads reuse the post's gradient, which is still set, and stick out 1
                    // unit on each side.
                    for (auto y : { 40.0f, 64.0f, 88.0f })
                        g.fillEllipse (juce::Rectangle<float> (5.6f, 3.2f).withCentre ({ x, y }));
                }

                // Wooden caps at both ends.
                for (auto y : { 27.0f, 96.0f })
                {
                    // The caps come after the posts and cover the upper post ends, where the two
                    // overlap by half a unit.
                    const auto cap = juce::Rectangle<float> (38.0f, y, 52.0f, 5.5f);
                    g.setGradientFill (juce::ColourGradient::vertical (woodLight, cap.getY(), woodDark, cap.getBottom()));
                    g.fillRoundedRectangle (cap, 2.0f);
                    g.setColour (brassLight.withAlpha (0.8f));
                    // The highlight is shortened by 2 units at each end, equal to the corner
                    // radius, so that it does not poke out of the rounded corners.
                    g.fillRect (cap.withHeight (0.8f).reduced (2.0f, 0.0f));
                }
            }

            // Members are initialised in the order declared here. The sand volume is computed from
            // the bulb volume, so it has to come after it.
            juce::Path glass;
            float bulbVolume;
            float sandVolume;
            juce::Image sweep = makeSweepFill (128, amber);
        };
    }

    std::unique_ptr<Skin> makeHourglassSkin()
    {
        return std::make_unique<HourglassSkin>();
    }
}
