// "Universe" knob: a spiral galaxy in a starry field that turns with the knob, inside a
// cyan-to-magenta value ring.

#include "tools/art/filmstrips/Drawing.h"
#include "tools/art/filmstrips/Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        // A dot of light, used both for background stars and for the knots on the arms.
        struct Star
        {
            // Background stars are stored in the 128-unit drawing square. Knots are stored
            // relative to the galaxy's centre and go through its transform when drawn.
            juce::Point<float> position;
            float radius;
            float alpha;
        };

        // Ring colour: cyan at the minimum, through violet, to magenta at the maximum.
        juce::Colour nebula (float position)
        {
            const juce::Colour cyan (0xff34e4ff), violet (0xffb05bff), magenta (0xffff4fc8);
            // Both halves give violet at 0.6, so the ring has no visible seam. Position 0.3 is
            // halfway from cyan to violet, and 0.8 halfway from violet to magenta.
            return position < 0.6f ? cyan.interpolatedWith (violet, position / 0.6f) : violet.interpolatedWith (magenta, (position - 0.6f) / 0.4f);
        }

        // Point on a spiral around the origin, with t in radians. The radius grows by a constant
        // factor per turn: 3.5 at t = 0 and about 34.6 at the arm's end, t = 8.48. A phase of pi
        // gives the opposite arm.
        juce::Point<float> onArm (float t, float phase)
        {
            const auto radius = 3.5f * std::exp (0.27f * t);
            return { radius * std::cos (t + phase), radius * std::sin (t + phase) };
        }

        // One spiral arm as a closed outline: a logarithmic spiral that thins towards its tip.
        juce::Path makeArm (float phase, float widthScale)
        {
            constexpr int steps = 90;
            constexpr float turns = 1.35f * 2.0f * pi;
            juce::Array<juce::Point<float>> left, right;

            for (int i = 0; i <= steps; ++i)
            {
                const auto t = turns * (float) i / (float) steps;
                // The direction of the arm comes from a second point slightly further along.
                // Turning that short step by a right angle gives the normal; its length is never
                // zero, since the radius keeps growing with t.
                const auto p = onArm (t, phase);
                const auto ahead = onArm (t + 0.01f, phase);
                auto normal = juce::Point<float> (-(ahead.y - p.y), ahead.x - p.x);
                normal /= normal.getDistanceFromOrigin();

                const auto along = (float) i / (float) steps;
                // The width falls from 5.8 to 0.3 times the scale. The added 0.3 keeps the tip
                // from shrinking to nothing.
                const auto width = widthScale * (5.5f * std::pow (1.0f - along, 0.7f) + 0.3f);
                left.add (p + normal * width * 0.5f);
                right.add (p - normal * width * 0.5f);
            }

            juce::Path arm;
            arm.startNewSubPath (left.getFirst());

            for (auto& p : left)
                arm.lineTo (p);

            // The second edge is walked backwards, from tip to centre, so that the outline goes
            // out along one side and returns along the other without crossing over.
            for (int i = right.size(); --i >= 0;)
                arm.lineTo (right[i]);

            arm.closeSubPath();
            return arm;
        }

        // The shapes are built once in the constructor and drawing leaves them unchanged, so
        // frames differ just by the value passed in. The stars and sparkles stay still; the arms
        // and knots turn, and the ring is drawn last, over the rim.
        class GalaxySkin final : public Skin
        {
        public:
            GalaxySkin()
            {
                // Fixed seed: the background stars stay put from frame to frame and run to run.
                juce::Random random (20240611);

                // Draws points in a square from 16 to 112 and keeps those within 51 units of the
                // centre, until 45 are found. The knots below use the same generator, so changing
                // the number of draws here moves them too.
                while (stars.size() < 45)
                {
                    const auto x = random.nextFloat() * 96.0f + 16.0f;
                    const auto y = random.nextFloat() * 96.0f + 16.0f;
                    // The product of two random numbers leans towards zero, so small stars
                    // outnumber large ones. Radii run from 0.35 to 1.15.
                    const auto size = random.nextFloat() * random.nextFloat();
                    const auto alpha = random.nextFloat();

                    if (juce::Point<float> (x, y).getDistanceFrom (bigCentrePoint()) < innerRadius - 2.0f)
                        stars.push_back ({ { x, y }, 0.35f + size * 0.8f, 0.35f + alpha * 0.65f });
                }

                for (int i = 0; i < 2; ++i)
                {
                    const auto phase = (float) i * pi;
                    // The same arm is built at three widths, to be stacked as a wide haze, a body
                    // and a thin bright core.
                    haloArms.addPath (makeArm (phase, 2.6f));
                    bodyArms.addPath (makeArm (phase, 1.5f));
                    coreArms.addPath (makeArm (phase, 0.55f));

                    // Pink star-forming knots strung along the arm.
                    for (int k = 0; k < 7; ++k)
                    {
                        // The largest t is below 1.6 + 5.7 + 0.3 = 7.6, short of the arm's end at
                        // 8.48, so each knot sits on its arm.
                        const auto t = 1.6f + (float) k * 0.95f + random.nextFloat() * 0.3f;
                        const auto size = random.nextFloat();
                        const auto alpha = random.nextFloat();
                        knots.push_back ({ onArm (t, phase), 0.7f + size * 0.6f, 0.6f + alpha * 0.4f });
                    }
                }
            }

            juce::String fileName() const override { return "rotary_universe.png"; }
            int frameSize() const override { return 128; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                g.addTransform (juce::AffineTransform::scale ((float) frameSize() / 128.0f));
                drawBigKnobBase (g, { juce::Colour (0xff080a1c), juce::Colour (0xff1e1548) });

                const auto c = bigCentrePoint();

                {
                    // The clip keeps stars and glow inside the face. It must be lifted before the
                    // value ring is drawn, because the ring lies outside this circle and would
                    // vanish.
                    juce::Graphics::ScopedSaveState state (g);
                    juce::Path inside;
                    inside.addEllipse (juce::Rectangle<float> (innerRadius * 2.0f, innerRadius * 2.0f).withCentre (c));
                    g.reduceClipRegion (inside);

                    for (auto& star : stars)
                    {
                        g.setColour (juce::Colour (0xffe8eeff).withAlpha (star.alpha));
                        g.fillEllipse (juce::Rectangle<float> (star.radius * 2.0f, star.radius * 2.0f).withCentre (star.position));
                    }

                    // A few bright stars with a four-pointed sparkle.
                    for (auto p : { juce::Point<float> (36.0f, 40.0f), juce::Point<float> (93.0f, 86.0f), juce::Point<float> (88.0f, 33.0f) })
                    {
                        juce::Path sparkle;
                        // The curves between the four tips use the star's centre as their control
                        // point, which pulls the sides inwards and leaves sharp points 4.5 units
                        // out.
                        sparkle.startNewSubPath (p.x, p.y - 4.5f);
                        sparkle.quadraticTo (p, p.translated (4.5f, 0.0f));
                        sparkle.quadraticTo (p, p.translated (0.0f, 4.5f));
                        sparkle.quadraticTo (p, p.translated (-4.5f, 0.0f));
                        sparkle.quadraticTo (p, p.translated (0.0f, -4.5f));
                        sparkle.closeSubPath();
                        g.setColour (juce::Colour (0xffdfe8ff));
                        g.fillPath (sparkle);
                    }

                    // The rotation counts from the minimum, so it is 0 at value 0 and 135 degrees
                    // at 0.5, in step with the marker on the ring.
                    drawGalaxy (g, c, angleFor (value) - minAngle);
                }

                drawBigKnobValue (g, value, sweep);
            }

        private:
            // The order of the transform matters: the arms turn first and are flattened
            // afterwards, so the tilted oval keeps its place while the arms move round within it.
            // Flattening before turning would make the whole disc wobble.
            void drawGalaxy (juce::Graphics& g, juce::Point<float> c, float rotation) const
            {
                // Flattened a little, as seen slightly from the side, and turned with the knob.
                const auto place = juce::AffineTransform::rotation (rotation).scaled (1.2f, 1.2f * 0.82f).rotated (-0.35f).translated (c);

                fillGlow (g, c, 30.0f, juce::Colour (0xff6a4ce0).withAlpha (0.5f));

                // The transform applies to the path alone. The gradient stays centred on the knob
                // in drawing units and does not turn with the arms.
                auto fillArms = [&g, &place, c] (const juce::Path& arms, juce::Colour inner, juce::Colour outer)
                {
                    g.setGradientFill (juce::ColourGradient (inner, c, outer, c.translated (48.0f, 0.0f), true));
                    g.fillPath (arms, place);
                };

                // Widest and faintest first, so that the bright core ends up on top.
                fillArms (haloArms, juce::Colour (0xff8c6bff).withAlpha (0.5f), juce::Colour (0xff5038d0).withAlpha (0.1f));
                fillArms (bodyArms, juce::Colour (0xffd2c8ff).withAlpha (0.75f), juce::Colour (0xff6f8cff).withAlpha (0.3f));
                fillArms (coreArms, juce::Colour (0xfffdf8ff).withAlpha (0.95f), juce::Colour (0xffbfe4ff).withAlpha (0.55f));

                for (auto& knot : knots)
                {
                    // Just the knot's position is transformed, so the dot and its glow stay round
                    // instead of being flattened with the disc.
                    const auto p = knot.position.transformedBy (place);
                    fillGlow (g, p, knot.radius * 2.4f, juce::Colour (0xffff7ad0).withAlpha (knot.alpha * 0.8f));
                    g.setColour (juce::Colour (0xffffe6f6).withAlpha (knot.alpha));
                    g.fillEllipse (juce::Rectangle<float> (knot.radius, knot.radius).withCentre (p));
                }

                // Bright bulge in the middle, flattened like the disc (it does not need to spin).
                juce::Graphics::ScopedSaveState state (g);
                // The origin moves to the galaxy's centre, which is why the glows are drawn at an
                // empty point. The 15-unit glow becomes about 18.8 by 15.4 units.
                g.addTransform (juce::AffineTransform::scale (1.25f, 1.25f * 0.82f).rotated (-0.35f).translated (c));
                fillGlow (g, {}, 15.0f, juce::Colour (0xffffc98a));
                fillGlow (g, {}, 7.0f, juce::Colour (0xfffffcf0));
            }

            // One pixel per drawing unit: the ring is filled from this image without a transform,
            // so its size must match the 128-unit square for the colours to line up.
            juce::Image sweep = makeSweepFill (128, nebula);
            std::vector<Star> stars;
            std::vector<Star> knots;
            juce::Path haloArms, bodyArms, coreArms;
        };
    }

    std::unique_ptr<Skin> makeGalaxySkin()
    {
        return std::make_unique<GalaxySkin>();
    }
}
