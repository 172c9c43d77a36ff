// "Color" knob: an ivory skull whose eyes glow in a colour that runs through the spectrum
// as the knob turns, inside a matching rainbow value ring.

#include "tools/art/filmstrips/Drawing.h"
#include "tools/art/filmstrips/Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        // Hue along the knob's travel: red at the minimum round to violet at the maximum.
        juce::Colour spectrum (float position)
        {
            // The hue stops at 0.8 because 1.0 would be red again, and both ends of the travel
            // would look alike. The eyes and the value ring both use this function, so their
            // colours agree.
            return juce::Colour::fromHSV (position * 0.8f, 0.85f, 1.0f, 1.0f);
        }

        // Runs clockwise from the crown. The right and left halves mirror each other about x = 64,
        // for example 91 and 37 at the widest point, so a change on one side needs its partner on
        // the other.
        juce::Path makeCranium()
        {
            juce::Path p;
            p.startNewSubPath (64.0f, 25.0f);
            p.cubicTo (80.0f, 25.0f, 91.0f, 36.0f, 91.0f, 51.0f);
            p.cubicTo (91.0f, 60.0f, 88.0f, 66.0f, 85.0f, 70.0f);
            p.cubicTo (83.0f, 73.0f, 81.5f, 76.0f, 80.5f, 80.0f);
            // The flat lower edge lies at 80, below the top of the jaw at 74, so the two shapes
            // overlap and leave no gap.
            p.lineTo (47.5f, 80.0f);
            p.cubicTo (46.5f, 76.0f, 45.0f, 73.0f, 43.0f, 70.0f);
            p.cubicTo (40.0f, 66.0f, 37.0f, 60.0f, 37.0f, 51.0f);
            p.cubicTo (37.0f, 36.0f, 48.0f, 25.0f, 64.0f, 25.0f);
            p.closeSubPath();
            return p;
        }

        juce::Path makeJaw()
        {
            juce::Path p;
            // Only the lower corners are rounded; the square upper ones are hidden inside the
            // cranium.
            p.addRoundedRectangle (48.5f, 74.0f, 31.0f, 22.0f, 7.0f, 7.0f, false, false, true, true);
            return p;
        }

        juce::Path makeEyeSocket (bool left)
        {
            // Rounded, slanted towards the nose for a grim look.
            juce::Path p;
            // Laid out around the origin, so that turning happens about the socket's own middle
            // before it is moved into the face.
            p.startNewSubPath (0.0f, -6.0f);
            p.cubicTo (6.5f, -6.5f, 9.0f, -1.0f, 8.0f, 3.0f);
            p.cubicTo (7.0f, 7.0f, 2.0f, 7.5f, -2.0f, 6.5f);
            p.cubicTo (-7.0f, 5.0f, -9.0f, 1.0f, -8.5f, -2.0f);
            p.cubicTo (-8.0f, -5.0f, -5.0f, -5.8f, 0.0f, -6.0f);
            p.closeSubPath();

            const auto place = left ? juce::AffineTransform::rotation (0.22f).translated (53.0f, 57.0f)
                                    : juce::AffineTransform::rotation (-0.22f).scaled (-1.0f, 1.0f).translated (75.0f, 57.0f);
            p.applyTransform (place);
            return p;
        }

        juce::Path makeNose()
        {
            juce::Path p;
            p.startNewSubPath (64.0f, 64.5f);
            p.cubicTo (62.5f, 68.0f, 59.5f, 71.5f, 60.0f, 74.0f);
            // This curve and the next meet at 74.2, above the lowest part of the two lobes, which
            // forms the notch at the bottom of the nose.
            p.cubicTo (60.5f, 76.0f, 63.0f, 75.8f, 64.0f, 74.2f);
            p.cubicTo (65.0f, 75.8f, 67.5f, 76.0f, 68.0f, 74.0f);
            p.cubicTo (68.5f, 71.5f, 65.5f, 68.0f, 64.0f, 64.5f);
            p.closeSubPath();
            return p;
        }

        class SkullSkin final : public Skin
        {
        public:
            juce::String fileName() const override { return "rotary_skull.png"; }
            int frameSize() const override { return 128; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                g.addTransform (juce::AffineTransform::scale ((float) frameSize() / 128.0f));
                drawBigKnobBase (g, { juce::Colour (0xff2c2433), juce::Colour (0xff0b090d) });

                // Worked out once per frame and handed down, so the sockets and the light on the
                // bone share one colour.
                const auto eyeColour = spectrum (value);

                {
                    // Drawn at a convenient size, then enlarged to fill the face.
                    juce::Graphics::ScopedSaveState state (g);
                    // The point (64, 60) stays where it is: the crown moves from 25 to about 20
                    // and the chin from 96 to about 101. The saved state drops the scaling before
                    // the value ring is drawn, which would otherwise grow too.
                    g.addTransform (juce::AffineTransform::scale (1.14f, 1.14f, 64.0f, 60.0f));
                    drawSkull (g, eyeColour);
                }

                drawBigKnobValue (g, value, sweep);
            }

        private:
            // Works in coordinates before the enlargement and paints from back to front, so the
            // order of the steps matters.
            void drawSkull (juce::Graphics& g, juce::Colour eyeColour) const
            {
                const auto cranium = makeCranium();
                const auto jaw = makeJaw();
                const juce::Colour outline (0xff3a2e24);

                // Dark outline: the stroked shapes under the fill leave only the outer edge.
                const juce::PathStrokeType outlineStroke (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
                g.setColour (outline);
                // Both shapes are stroked before either is filled. Finishing one at a time would
                // leave the jaw's outline running across the cranium. Of the 2.6 wide line, the
                // outer 1.3 remain visible.
                g.strokePath (cranium, outlineStroke);
                g.strokePath (jaw, outlineStroke);

                // Bone: lit from the upper left.
                juce::ColourGradient bone (juce::Colour (0xfffffaee), 0.0f, 25.0f, juce::Colour (0xffb9a783), 0.0f, 96.0f, false);
                // The blend runs straight down from the crown at 25 to the chin at 96, with this
                // tone halfway at 60.5. One gradient serves both shapes, so no step in the shading
                // shows where they overlap.
                bone.addColour (0.5, juce::Colour (0xffeee3cb));
                g.setGradientFill (bone);
                g.fillPath (cranium);
                g.fillPath (jaw);

                // Shadow under the cheekbones where the jaw meets the skull.
                g.setColour (outline.withAlpha (0.35f));
                // Reaches from 79.2 to 80.6 and so covers the cranium's lower edge at 80.
                g.fillRect (juce::Rectangle<float> (49.0f, 79.2f, 30.0f, 1.4f));

                // Teeth: a gap between the rows and the seams between single teeth.
                g.setColour (outline.withAlpha (0.85f));
                g.fillRoundedRectangle (51.0f, 86.0f, 26.0f, 1.6f, 0.8f);

                // Five seams at 54, 59, 64, 69 and 74 divide each row into six teeth, with one
                // seam on the face's centre line. The upper seams end and the lower ones begin
                // within reach of the gap bar at 86 to 87.6.
                for (int i = 0; i < 5; ++i)
                {
                    const auto x = 54.0f + (float) i * 5.0f;
                    g.drawLine (x, 81.5f, x, 86.5f, 1.1f);
                    g.drawLine (x, 87.0f, x, 92.5f, 1.1f);
                }

                // A crack across the crown.
                juce::Path crack;
                crack.startNewSubPath (76.0f, 28.5f);
                crack.lineTo (73.5f, 33.0f);
                crack.lineTo (76.5f, 36.0f);
                crack.lineTo (73.0f, 41.0f);
                g.setColour (outline.withAlpha (0.7f));
                g.strokePath (crack, juce::PathStrokeType (0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

                // Light from the eyes spills onto the bone around them.
                for (auto x : { 53.0f, 75.0f })
                    fillGlow (g, { x, 57.0f }, 12.0f, eyeColour.withAlpha (0.45f));

                // Cheekbones.
                g.setColour (outline.withAlpha (0.4f));

                // The sign flips the x offsets from the centre line, so one curve serves both
                // cheeks.
                for (auto side : { -1.0f, 1.0f })
                {
                    juce::Path cheek;
                    cheek.startNewSubPath (64.0f + side * 24.5f, 62.0f);
                    cheek.quadraticTo (64.0f + side * 22.0f, 69.0f, 64.0f + side * 14.0f, 70.5f);
                    g.strokePath (cheek, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                }

                // Nose.
                g.setColour (juce::Colour (0xff1a1216));
                g.fillPath (makeNose());

                // Eyes: black sockets lit from inside.
                for (auto left : { true, false })
                {
                    const auto socket = makeEyeSocket (left);
                    // Taken from the placed outline, since the socket is not symmetrical and its
                    // middle is not exactly the point it was moved to.
                    const auto eye = socket.getBounds().getCentre();
                    g.setColour (juce::Colour (0xff120c10));
                    // Also covers the middle of the glow laid on the bone earlier, which leaves
                    // that colour only around the socket.
                    g.fillPath (socket);

                    // Ends with each pass of the loop. Clips only ever shrink, so without the
                    // restore the second socket would be cut to the first and its light would
                    // vanish.
                    juce::Graphics::ScopedSaveState state (g);
                    g.reduceClipRegion (socket);
                    fillGlow (g, eye, 8.5f, eyeColour);
                    // A smaller core over the coloured glow, three quarters white and one quarter
                    // eye colour, so the centre looks hottest.
                    fillGlow (g, eye, 3.2f, juce::Colours::white.interpolatedWith (eyeColour, 0.25f));
                }
            }

            // Made once per skin from the same spectrum as the eyes and shared by all frames.
            juce::Image sweep = makeSweepFill (128, spectrum);
        };
    }

    std::unique_ptr<Skin> makeSkullSkin()
    {
        return std::make_unique<SkullSkin>();
    }
}
