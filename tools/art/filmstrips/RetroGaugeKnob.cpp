// "Age" knob: a retro-futuristic gauge. A ring of LED segments lights up from teal through
// pink to orange, a glowing needle points at the value and a segment display shows 0 to 100.

#include "tools/art/filmstrips/Drawing.h"
#include "tools/art/filmstrips/Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        constexpr int numSegments = 24;
        // The middle of the LED band. With the stroke 5 units wide the segments cover 45 to 50
        // from the centre.
        constexpr float ledRadius = 47.5f;

        juce::Colour ledColour (float position)
        {
            const juce::Colour teal (0xff19e3d8), pink (0xffff3ca0), orange (0xffffa030);
            // Two blends that meet in pink at 0.55, where the first would end and the second
            // starts at 0, so there is no jump. For example, 0.275 is halfway from teal to pink
            // and 0.775 halfway from pink to orange.
            return position < 0.55f ? teal.interpolatedWith (pink, position / 0.55f) : pink.interpolatedWith (orange, (position - 0.55f) / 0.45f);
        }

        // Seven-segment digit: bit 0 is the top segment, then clockwise, bit 6 the middle.
        constexpr int digitSegments[] = { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };

        // Returns one bar with pointed ends. index uses the bit numbers of digitSegments, so the
        // two must change together; anything outside 0 to 5 gives the middle bar. The bars are
        // centred on the edges of box and stick out by half the thickness.
        juce::Path makeSegment (int index, juce::Rectangle<float> box, float thickness)
        {
            const auto t = thickness * 0.5f;
            // Kept free at each end of a bar, so that bars meeting at a corner stay apart by a
            // thin seam.
            const auto gap = 0.35f;
            const auto left = box.getX(), right = box.getRight();
            const auto top = box.getY(), bottom = box.getBottom(), middle = box.getCentreY();

            auto horizontal = [t, gap] (float x0, float x1, float y)
            {
                juce::Path p;
                p.addTriangle (x0 + gap, y, x0 + gap + t, y - t, x0 + gap + t, y + t);
                // The points take gap + t at each end and the rectangle fills the rest. With the
                // display's 5.6 wide box and thickness 1.5 that is 5.6 - 2 * 1.1 = 3.4. A bar must
                // be longer than 2 * (gap + t), or the rectangle has no width.
                p.addRectangle (x0 + gap + t, y - t, x1 - x0 - 2.0f * (gap + t), 2.0f * t);
                p.addTriangle (x1 - gap, y, x1 - gap - t, y - t, x1 - gap - t, y + t);
                return p;
            };

            auto vertical = [t, gap] (float x, float y0, float y1)
            {
                juce::Path p;
                p.addTriangle (x, y0 + gap, x - t, y0 + gap + t, x + t, y0 + gap + t);
                // The same build turned upright. Each upright spans half the box, 4.5 units in the
                // display, which leaves a rectangle 2.3 high.
                p.addRectangle (x - t, y0 + gap + t, 2.0f * t, y1 - y0 - 2.0f * (gap + t));
                p.addTriangle (x, y1 - gap, x - t, y1 - gap - t, x + t, y1 - gap - t);
                return p;
            };

            switch (index)
            {
                case 0: return horizontal (left, right, top);
                case 1: return vertical (right, top, middle);
                case 2: return vertical (right, middle, bottom);
                case 3: return horizontal (left, right, bottom);
                case 4: return vertical (left, middle, bottom);
                case 5: return vertical (left, top, middle);
                default: return horizontal (left, right, middle);
            }
        }

        class RetroGaugeSkin final : public Skin
        {
        public:
            juce::String fileName() const override { return "rotary_delorean.png"; }
            int frameSize() const override { return 128; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                g.addTransform (juce::AffineTransform::scale ((float) frameSize() / 128.0f));
                // The base goes first, as it lies under everything else, and the needle last, so
                // that it passes over the scale and the display.
                drawBase (g);
                drawLeds (g, value);
                drawScale (g);
                // Rounded, not cut off, so 0.996 already reads 100. The value has to lie in 0 to 1
                // for the three digits to hold.
                drawDisplay (g, juce::roundToInt (value * 100.0f));
                drawNeedle (g, value);
            }

        private:
            void drawBase (juce::Graphics& g) const
            {
                BigKnobLook look { juce::Colour (0xff1d2027), juce::Colour (0xff07080b) };
                look.rimTop = juce::Colour (0xffd9dde4);
                look.rimBottom = juce::Colour (0xff4a4f5a);
                drawBigKnobBase (g, look);
            }

            void drawLeds (juce::Graphics& g, float value) const
            {
                const auto c = bigCentrePoint();
                const auto step = (maxAngle - minAngle) / (float) numSegments;
                // The number of lit segments, with a fraction. At value 0.52 it is 12.48: segments
                // 0 to 11 are full, segment 12 has brightness 0.48 and the rest are clamped to 0.
                const auto lit = value * (float) numSegments;

                for (int i = 0; i < numSegments; ++i)
                {
                    // Each LED fills the middle 76 percent of its step, leaving 12 percent free on
                    // each side as the gap to its neighbour.
                    const auto from = minAngle + step * ((float) i + 0.12f);
                    const auto to = minAngle + step * ((float) i + 0.88f);
                    juce::Path segment;
                    // The arc becomes a filled outline that can be painted twice. Butt ends keep
                    // the gaps; round ones would add 2.5 units at each end.
                    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
                        .createStrokedPath (segment, arcPath (c, ledRadius, from, to));

                    // The segment under the needle is lit partly, so the ring moves smoothly.
                    const auto brightness = juce::jlimit (0.0f, 1.0f, lit - (float) i);
                    // Taken at the middle of the segment and independent of the value, so an LED
                    // changes only in brightness and never in hue.
                    const auto colour = ledColour (((float) i + 0.5f) / (float) numSegments);

                    // The faint coat goes on every segment, lit or not, so the whole ring can be
                    // seen at value 0.
                    g.setColour (colour.withAlpha (0.13f));
                    g.fillPath (segment);

                    if (brightness > 0.0f)
                    {
                        g.setColour (colour.withAlpha (brightness));
                        g.fillPath (segment);
                    }
                }
            }

            void drawScale (juce::Graphics& g) const
            {
                const auto c = bigCentrePoint();

                // 21 ticks, one for every 5 percent, with a longer and brighter one every 10. All
                // end at 41.5, clear of the LEDs that begin at 45.
                for (int i = 0; i <= 20; ++i)
                {
                    const auto angle = angleFor ((float) i / 20.0f);
                    const auto major = i % 2 == 0;
                    g.setColour (juce::Colour (0xffdfe6f0).withAlpha (major ? 0.9f : 0.45f));
                    g.drawLine ({ polar (c, major ? 35.0f : 38.0f, angle), polar (c, 41.5f, angle) }, major ? 1.4f : 0.9f);
                }

                // Red zone at the top end of the scale.
                g.setColour (juce::Colour (0xffff4a3a).withAlpha (0.8f));
                // Covers the top fifth of the travel, just inside the long ticks that start at 35.
                g.fillPath (strokedArc (c, 33.0f, angleFor (0.8f), maxAngle, 1.2f));
            }

            // number must lie in 0 to 999, as each of its three digits is used as an index into
            // digitSegments.
            void drawDisplay (juce::Graphics& g, int number) const
            {
                const auto panel = juce::Rectangle<float> (48.0f, 80.0f, 32.0f, 15.0f);
                g.setColour (juce::Colour (0xff020303));
                g.fillRoundedRectangle (panel, 2.5f);
                g.setColour (juce::Colours::white.withAlpha (0.18f));
                g.drawRoundedRectangle (panel.reduced (0.3f), 2.5f, 0.6f);

                const juce::Colour lit (0xffff7a2a);
                // The shear moves a point left by 0.12 of its y, so the digits lean to the right.
                // The translation adds back the shift at the panel's centre height, 87.5 * 0.12 =
                // 10.5, so the middle stays in place while the top at 83 moves 0.54 right and the
                // bottom at 92 as much left.
                const auto slant = juce::AffineTransform::shear (-0.12f, 0.0f).translated (panel.getCentreY() * 0.12f, 0.0f);
                // Hundreds, tens and units: 7 gives 0, 0, 7 and 100 gives 1, 0, 0.
                const int digits[] = { number / 100, (number / 10) % 10, number % 10 };

                for (int d = 0; d < 3; ++d)
                {
                    const auto box = juce::Rectangle<float> (52.5f + (float) d * 8.4f, 83.0f, 5.6f, 9.0f);

                    // Leading zeros stay dark, like on a real display.
                    const auto shown = (d == 0 && number < 100) || (d == 1 && number < 10) ? 0 : digitSegments[digits[d]];

                    // All seven bars are drawn for each digit, also for a blanked one, so dark
                    // segments remain faintly visible. A 7 is 0x07: bits 0 to 2 light the top and
                    // the two right bars.
                    for (int s = 0; s < 7; ++s)
                    {
                        const auto on = (shown >> s) & 1;
                        g.setColour (on ? lit : lit.withAlpha (0.1f));
                        g.fillPath (makeSegment (s, box, 1.5f), slant);
                    }
                }
            }

            void drawNeedle (juce::Graphics& g, float value) const
            {
                const auto c = bigCentrePoint();
                const auto angle = angleFor (value);
                // The needle is laid out pointing straight up and then turned about the centre, so
                // the angle counts clockwise from twelve o'clock.
                const auto turn = juce::AffineTransform::rotation (angle, c.x, c.y);

                juce::Path needle;
                needle.startNewSubPath (c.x - 2.2f, c.y + 9.0f);
                // The tip ends 40 units from the centre, within the ticks. The tail reaches 9 the
                // other way and shows a little beyond the hub, whose radius is 6.5.
                needle.lineTo (c.x - 0.7f, c.y - 40.0f);
                needle.lineTo (c.x + 0.7f, c.y - 40.0f);
                needle.lineTo (c.x + 2.2f, c.y + 9.0f);
                needle.closeSubPath();

                const juce::Colour hot (0xffff5a1f);
                g.setColour (juce::Colours::black.withAlpha (0.45f));
                // The offset is added after the turn, so the shadow falls down and to the right at
                // every needle position.
                g.fillPath (needle, turn.translated (0.8f, 1.6f));
                g.setColour (hot.withAlpha (0.25f));
                g.strokePath (needle, juce::PathStrokeType (3.0f), turn);
                g.setColour (hot);
                g.fillPath (needle, turn);
                g.setColour (juce::Colour (0xffffd9b0));
                g.strokePath (juce::Path (needle), juce::PathStrokeType (0.5f), turn);

                // Hub: a machined cap.
                const auto hub = juce::Rectangle<float> (13.0f, 13.0f).withCentre (c);
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe8ebf0), hub.getY(), juce::Colour (0xff3d424b), hub.getBottom()));
                g.fillEllipse (hub);
                // The inner disc runs from dark to light, opposite to the outer one, which makes
                // the cap look hollowed.
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2c3038), hub.getY(), juce::Colour (0xffa9afba), hub.getBottom()));
                g.fillEllipse (hub.reduced (2.0f));
                g.setColour (hot);
                g.fillEllipse (hub.reduced (4.8f));
            }
        };
    }

    std::unique_ptr<Skin> makeRetroGaugeSkin()
    {
        return std::make_unique<RetroGaugeSkin>();
    }
}
