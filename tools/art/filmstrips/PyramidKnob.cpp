// "Illuminati" knob: a golden pyramid whose floating capstone holds an all-seeing eye.
// The eye follows the knob's marker round the ring and the rays grow brighter with the value.

#include "tools/art/filmstrips/Drawing.h"
#include "tools/art/filmstrips/Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        // Heights in a 128 by 128 drawing space. The capstone spans 27 to 54 and the body 58.5 to
        // 95; the 4.5 units between them make the capstone float. Both parts take their edges from
        // the same apex and slope, so the sides line up across the gap.
        constexpr float apexY = 27.0f;
        constexpr float slope = 0.56f;   // half-width gained per unit of height
        constexpr float capBaseY = 54.0f;
        constexpr float bodyTopY = 58.5f;
        constexpr float baseY = 95.0f;
        // The capstone is 9.52 units wide on each side at this height, (44 - 27) * 0.56, which
        // leaves room for an eye reaching 8.5 to each side. Moving the eye up needs a narrower
        // outline.
        const juce::Point<float> eyeCentre (64.0f, 44.0f);

        // Zero at the apex and 38.08 at the base, so the bottom edge runs from about 25.9 to
        // 102.1.
        float halfWidthAt (float y)
        {
            return (y - apexY) * slope;
        }

        // The ridge between the two faces leans right: the pyramid is seen a little from the left.
        float ridgeXAt (float y)
        {
            // At the base this gives 72.16, which makes the left face about 46 units wide there
            // and the right one about 30. At the apex it gives 64, the tip shared by both faces.
            return 64.0f + (y - apexY) * 0.12f;
        }

        // Part of the pyramid between two heights, split into its lit left and shaded right face.
        juce::Path makeFace (float top, float bottom, bool leftFace)
        {
            // The ridge points are the same for both faces, so the left and right halves meet
            // without a gap.
            const auto ridgeTop = juce::Point<float> (ridgeXAt (top), top);
            const auto ridgeBottom = juce::Point<float> (ridgeXAt (bottom), bottom);
            const auto side = leftFace ? -1.0f : 1.0f;

            juce::Path p;
            p.startNewSubPath (ridgeTop);

            // At the apex the outer corner falls on the ridge point already set, so it is left out
            // and the face becomes a triangle. The cut-off body takes this branch and gets four
            // corners.
            if (halfWidthAt (top) > 0.01f)
                p.lineTo (64.0f + side * halfWidthAt (top), top);

            p.lineTo (64.0f + side * halfWidthAt (bottom), bottom);
            p.lineTo (ridgeBottom);
            p.closeSubPath();
            return p;
        }

        juce::Path makeEyeOutline()
        {
            juce::Path p;
            p.startNewSubPath (eyeCentre.translated (-8.5f, 0.0f));
            // A quadratic curve gets only halfway to its control point, so an offset of 8 gives a
            // lid 4 units high: the eye is 17 wide and 8 high.
            p.quadraticTo (eyeCentre.translated (0.0f, -8.0f), eyeCentre.translated (8.5f, 0.0f));
            p.quadraticTo (eyeCentre.translated (0.0f, 8.0f), eyeCentre.translated (-8.5f, 0.0f));
            p.closeSubPath();
            return p;
        }

        juce::Colour gold (float position)
        {
            // Dark gold at position 0, light gold at 1. It is passed as a function to
            // makeSweepFill for the value ring.
            return juce::Colour (0xffa8741a).interpolatedWith (juce::Colour (0xffffe27a), position);
        }

        class PyramidSkin final : public Skin
        {
        public:
            juce::String fileName() const override { return "rotary_illuminati.png"; }
            int frameSize() const override { return 128; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                // All drawing below uses 128-unit coordinates, so a new frameSize() needs no new
                // numbers in the shapes. The transform is not undone here and stays on g after the
                // call.
                g.addTransform (juce::AffineTransform::scale ((float) frameSize() / 128.0f));
                drawBigKnobBase (g, { juce::Colour (0xff0a1f18), juce::Colour (0xff14402f) });

                // Painted back to front: the body hides the rays behind it, the glow and capstone
                // go over both, and the value ring comes last.
                drawRays (g, value);
                drawPyramid (g);
                drawCapstone (g, value);
                drawBigKnobValue (g, value, sweep);
            }

        private:
            void drawRays (juce::Graphics& g, float value) const
            {
                // Restores the clip on return; without it the pyramid would be cut to the circle
                // as well.
                juce::Graphics::ScopedSaveState state (g);
                juce::Path inside;
                inside.addEllipse (juce::Rectangle<float> (innerRadius * 2.0f, innerRadius * 2.0f).withCentre (bigCentrePoint()));
                g.reduceClipRegion (inside);

                // Light spreading from the eye: brighter as the knob turns up.
                juce::Path rays;
                constexpr int numRays = 16;

                for (int i = 0; i < numRays; ++i)
                {
                    // The half step turns the fan so that no ray lies exactly on an axis: the
                    // first sits at 11.25 degrees and the rest follow every 22.5.
                    const auto angle = 2.0f * pi * ((float) i + 0.5f) / (float) numRays;
                    // Even rays are long and wide, odd ones short and narrow. The gradient below
                    // is fully transparent from 44 units on, so the long rays fade out before
                    // their ends at 46 and show no hard edge.
                    const auto length = (i % 2 == 0) ? 46.0f : 34.0f;
                    const auto spread = (i % 2 == 0) ? 0.075f : 0.05f;
                    rays.startNewSubPath (eyeCentre);
                    rays.lineTo (polar (eyeCentre, length, angle - spread));
                    rays.lineTo (polar (eyeCentre, length, angle + spread));
                    rays.closeSubPath();
                }

                // Opacity at the eye rises from 0.3 at value 0 to 0.9 at value 1, so some light is
                // there even at the minimum.
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe9a0).withAlpha (0.3f + 0.6f * value), eyeCentre,
                                                         juce::Colour (0xffffc640).withAlpha (0.0f), eyeCentre.translated (44.0f, 0.0f), true));
                g.fillPath (rays);
            }

            void drawPyramid (juce::Graphics& g) const
            {
                const auto left = makeFace (bodyTopY, baseY, true);
                const auto right = makeFace (bodyTopY, baseY, false);

                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe9bd55), bodyTopY, juce::Colour (0xffb07d22), baseY));
                g.fillPath (left);
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff9c6b1c), bodyTopY, juce::Colour (0xff5e3d0e), baseY));
                g.fillPath (right);

                // Courses of stone, offset row by row.
                juce::Path body (left);
                body.addPath (right);
                // The clip trims the courses to the stone, which lets the lines below run across
                // the whole frame without working out where the edges are.
                juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (body);
                g.setColour (juce::Colour (0xff3b2506).withAlpha (0.45f));

                int row = 0;

                // Courses end at 64, 69.5 and so on to 91.5. The upright joints are drawn from
                // each line up to the one before it.
                for (auto y = bodyTopY + 5.5f; y < baseY; y += 5.5f, ++row)
                {
                    g.drawLine (0.0f, y, 128.0f, y, 0.8f);

                    // Stones are 9 units wide. Odd rows start 4.5 further right, so each joint
                    // falls in the middle of the stone above and below.
                    for (auto x = 64.0f - 60.0f + (row % 2) * 4.5f; x < 124.0f; x += 9.0f)
                        g.drawLine (x, y - 5.5f, x, y, 0.7f);
                }

                g.setColour (juce::Colour (0xfffff1c0).withAlpha (0.5f));
                g.drawLine (ridgeXAt (bodyTopY), bodyTopY, ridgeXAt (baseY), baseY, 0.8f);
            }

            void drawCapstone (juce::Graphics& g, float value) const
            {
                const auto left = makeFace (apexY, capBaseY, true);
                const auto right = makeFace (apexY, capBaseY, false);
                juce::Path cap (left);
                cap.addPath (right);

                // Laid down after the body and before the capstone, so the light can fall on the
                // stones while the faces cover its middle. The opacity runs from 0.35 to 0.85.
                fillGlow (g, eyeCentre, 22.0f, juce::Colour (0xffffe07a).withAlpha (0.35f + 0.5f * value));

                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfffff3b8), apexY, juce::Colour (0xffe4ad3c), capBaseY));
                g.fillPath (left);
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe7b44a), apexY, juce::Colour (0xffb27a20), capBaseY));
                g.fillPath (right);
                g.setColour (juce::Colour (0xff5a3a08));
                // cap holds both faces as separate closed shapes, so the stroke also draws the
                // ridge between them.
                g.strokePath (cap, juce::PathStrokeType (0.8f));

                // The eye looks towards the marker on the ring.
                const auto eye = makeEyeOutline();
                g.setColour (juce::Colour (0xfffffbf0));
                g.fillPath (eye);

                {
                    juce::Graphics::ScopedSaveState state (g);
                    g.reduceClipRegion (eye);
                    const auto look = polar ({}, 1.0f, angleFor (value));
                    // look is one unit long, and the iris moves up to 4 units sideways but only
                    // 1.6 up or down because the eye is flatter than it is wide. With a radius of
                    // 3.6 the iris can pass the lids, and the clip cuts it off there.
                    const auto iris = eyeCentre + juce::Point<float> (look.x * 4.0f, look.y * 1.6f);
                    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3fa0c8), iris, juce::Colour (0xff0f3d5c), iris.translated (3.6f, 0.0f), true));
                    g.fillEllipse (juce::Rectangle<float> (7.2f, 7.2f).withCentre (iris));
                    g.setColour (juce::Colour (0xff050505));
                    g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre (iris));
                    g.setColour (juce::Colours::white);
                    // The highlight is placed from the iris, so it travels with the gaze but stays
                    // at its upper left.
                    g.fillEllipse (juce::Rectangle<float> (1.4f, 1.4f).withCentre (iris.translated (-1.0f, -1.0f)));
                }

                g.setColour (juce::Colour (0xff4a2e05));
                // Drawn after the clip is released; inside it only the inner half of the line
                // would show.
                g.strokePath (eye, juce::PathStrokeType (1.1f));
            }

            // Built once with the skin and reused for every frame, as drawFrame is const and only
            // reads it.
            juce::Image sweep = makeSweepFill (128, gold);
        };
    }

    // The class is local to this file, so callers get a skin only through this function and own
    // the result.
    std::unique_ptr<Skin> makePyramidSkin()
    {
        return std::make_unique<PyramidSkin>();
    }
}
