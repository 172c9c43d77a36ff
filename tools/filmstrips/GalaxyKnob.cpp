// "Universe" knob: a spiral galaxy in a starry field that turns with the knob, inside a
// cyan-to-magenta value ring.

#include "Drawing.h"
#include "Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        // Serves for the background stars and for the knots on the arms, which use different
        // origins for the position.
        struct Star
        {
            juce::Point<float> position;
            float radius;
            float alpha;
        };

        // One spiral arm as a closed outline: a logarithmic spiral that thins towards its tip.
        juce::Path makeArm (float phase, float widthScale)
        {
            constexpr int steps = 90;
            // 1.35 turns in radians, about 8.48.
            constexpr float turns = 1.35f * 2.0f * pi;
            juce::Array<juce::Point<float>> left, right;

            auto centreLine = [phase] (float t)
            {
                // The radius grows from 3.5 at the centre to about 34.6 at the tip, which stays
                // within the inner radius of 46.
                const auto radius = 3.5f * std::exp (0.27f * t);
                return juce::Point<float> (radius * std::cos (t + phase), radius * std::sin (t + phase));
            };

            for (int i = 0; i <= steps; ++i)
            {
                const auto t = turns * (float) i / (float) steps;
                const auto p = centreLine (t);
                // A point slightly further on gives the direction of travel; turning that by a
                // right angle and scaling it to length 1 gives the normal. The two points differ
                // for every t, so the length is not zero.
                const auto ahead = centreLine (t + 0.01f);
                auto normal = juce::Point<float> (-(ahead.y - p.y), ahead.x - p.x);
                normal /= normal.getDistanceFromOrigin();

                const auto along = (float) i / (float) steps;
                // Falls from 5.8 times the scale at the root to 0.3 times at the tip, so the body
                // arms with scale 1.5 go from 8.7 to 0.45 units. The constant 0.3 keeps the tip
                // from closing to nothing.
                const auto width = widthScale * (5.5f * std::pow (1.0f - along, 0.7f) + 0.3f);
                left.add (p + normal * width * 0.5f);
                right.add (p - normal * width * 0.5f);
            }

            juce::Path arm;
            arm.startNewSubPath (left.getFirst());

            for (auto& p : left)
                arm.lineTo (p);

            // Runs backwards so that the outline goes out along one side and returns along the
            // other; in forward order the sides would cross.
            for (int i = right.size(); --i >= 0;)
                arm.lineTo (right[i]);

            arm.closeSubPath();
            return arm;
        }

        class GalaxySkin final : public Skin
        {
        public:
            // Prepares the sweep picture, stars and arms once, so that drawing a frame merely
            // places and paints them.
            GalaxySkin()
                : sweep (makeSweepFill (128, [] (float position)
                  {
                      // Two overlapping blends: cyan turns to violet until position 0.625, and
                      // magenta starts to mix in at 0.375 and takes over fully at 1. At 0.5 the
                      // first blend is at 0.8 and the second at 0.2.
                      return juce::Colour (0xff34e4ff).interpolatedWith (juce::Colour (0xffb05bff), juce::jmin (1.0f, position * 1.6f))
                                                      .interpolatedWith (juce::Colour (0xffff4fc8), juce::jmax (0.0f, position * 1.6f - 0.6f));
                  }))
            {
                // Fixed seed: the background stars stay put from frame to frame and run to run.
                juce::Random random (20240611);

                // Points are drawn from a 96-unit square and kept if they fall inside the ring, so
                // the loop runs until 70 have passed, not 70 times. The random calls share one
                // sequence, and adding one here also moves the knots below.
                while (stars.size() < 70)
                {
                    const juce::Point<float> p (random.nextFloat() * 96.0f + 16.0f, random.nextFloat() * 96.0f + 16.0f);

                    // The product of two random numbers favours small values, so most stars are
                    // tiny and few come near the largest radius of 1.15.
                    if (p.getDistanceFrom (bigCentrePoint()) < innerRadius)
                        stars.push_back ({ p, 0.35f + random.nextFloat() * random.nextFloat() * 0.8f, 0.35f + random.nextFloat() * 0.65f });
                }

                for (int i = 0; i < 2; ++i)
                {
                    const auto phase = (float) i * pi;
                    // The three outlines share a centre line and differ in width, to be stacked as
                    // halo, body and core.
                    haloArms.addPath (makeArm (phase, 2.6f));
                    bodyArms.addPath (makeArm (phase, 1.5f));
                    coreArms.addPath (makeArm (phase, 0.55f));

                    // Pink star-forming knots strung along the arm.
                    for (int k = 0; k < 7; ++k)
                    {
                        // The last knot lies at 7.6 at most, short of the arm's end at 8.48, and
                        // the random shift of up to 0.3 is too small for neighbours to change
                        // places.
                        const auto t = 1.6f + (float) k * 0.95f + random.nextFloat() * 0.3f;
                        // The same spiral as in makeArm; the constants must change together or the
                        // knots leave the arms.
                        const auto radius = 3.5f * std::exp (0.27f * t);
                        knots.push_back ({ juce::Point<float> (radius * std::cos (t + phase), radius * std::sin (t + phase)),
                                           0.7f + random.nextFloat() * 0.6f, 0.6f + random.nextFloat() * 0.4f });
                    }
                }
            }

            juce::String fileName() const override { return "rotary_universe.png"; }
            int frameSize() const override { return 128; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                g.addTransform (juce::AffineTransform::scale ((float) frameSize() / 128.0f));
                drawBigKnobBase (g, { juce::Colour (0xff1c1744), juce::Colour (0xff04050c) });

                const auto c = bigCentrePoint();

                {
                    juce::Graphics::ScopedSaveState state (g);
                    // A 93-unit square around the centre. The state is restored before the value
                    // ring is drawn, because the ring at radius 51 would be cut by it.
                    g.reduceClipRegion (juce::Rectangle<float> (innerRadius * 2.0f + 1.0f, innerRadius * 2.0f + 1.0f).withCentre (c).toNearestInt());

                    for (auto& star : stars)
                    {
                        g.setColour (juce::Colour (0xffe8eeff).withAlpha (star.alpha));
                        g.fillEllipse (juce::Rectangle<float> (star.radius * 2.0f, star.radius * 2.0f).withCentre (star.position));
                    }

                    // Measured from the minimum angle, so the galaxy is unturned at value 0 and
                    // turned by 135 degrees at 0.5.
                    drawGalaxy (g, c, angleFor (value) - minAngle);
                }

                drawBigKnobValue (g, value, sweep, juce::Colour (0xff9fe9ff));
            }

        private:
            // The turn comes before the flattening and the fixed tilt, so the arms revolve inside
            // an ellipse that stays still. With the turn last, the whole ellipse would swing
            // round.
            void drawGalaxy (juce::Graphics& g, juce::Point<float> c, float rotation) const
            {
                // Flattened a little, as seen slightly from the side, and turned with the knob.
                const auto place = juce::AffineTransform::rotation (rotation)
                                       .scaled (1.0f, 0.82f)
                                       .rotated (-0.35f)
                                       .translated (c);

                fillGlow (g, c, 42.0f, juce::Colour (0xff5a3cc8).withAlpha (0.45f));

                auto fillArms = [&g, &place, c] (const juce::Path& arms, juce::Colour inner, juce::Colour outer)
                {
                    // The gradient is set in the coordinates of the knob's face, since the
                    // transform passed to fillPath moves the path and not the fill.
                    g.setGradientFill (juce::ColourGradient (inner, c, outer, c.translated (40.0f, 0.0f), true));
                    g.fillPath (arms, place);
                };

                // Widest and faintest first, so that the narrow bright core ends up on top.
                fillArms (haloArms, juce::Colour (0xff8c6bff).withAlpha (0.45f), juce::Colour (0xff5038d0).withAlpha (0.12f));
                fillArms (bodyArms, juce::Colour (0xffc9c2ff).withAlpha (0.7f), juce::Colour (0xff7c8cff).withAlpha (0.3f));
                fillArms (coreArms, juce::Colour (0xfffdf8ff).withAlpha (0.95f), juce::Colour (0xffbfe4ff).withAlpha (0.55f));

                for (auto& knot : knots)
                {
                    // Just the position is transformed, so the knots stay round while the arms are
                    // flattened.
                    const auto p = knot.position.transformedBy (place);
                    fillGlow (g, p, knot.radius * 2.4f, juce::Colour (0xffff7ad0).withAlpha (knot.alpha * 0.8f));
                    g.setColour (juce::Colour (0xffffe6f6).withAlpha (knot.alpha));
                    g.fillEllipse (juce::Rectangle<float> (knot.radius, knot.radius).withCentre (p));
                }

                // Bright bulge in the middle.
                fillGlow (g, c, 14.0f, juce::Colour (0xffffd9a0));
                fillGlow (g, c, 6.5f, juce::Colour (0xfffffcf0));
            }

            // Its 128 pixels match the 128-unit drawing square, because the ring is filled from it
            // without any scaling.
            juce::Image sweep;
            // Positions on the knob's face, which do not turn with the value.
            std::vector<Star> stars;
            // Positions relative to the galaxy's centre at value 0, placed anew for each frame.
            std::vector<Star> knots;
            juce::Path haloArms, bodyArms, coreArms;
        };
    }

    std::unique_ptr<Skin> makeGalaxySkin()
    {
        return std::make_unique<GalaxySkin>();
    }
}
