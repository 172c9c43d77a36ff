// Small plain knob for gain and time controls: dark cap with a white pointer inside
// an accent-coloured value ring, drawn for a white window.

#include "tools/art/filmstrips/Drawing.h"
#include "tools/art/filmstrips/Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        class ClassicSkin final : public Skin
        {
        public:
            juce::String fileName() const override { return "rotary_classic.png"; }
            int frameSize() const override { return 50; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                const auto scale = (float) frameSize() / 50.0f;
                g.addTransform (juce::AffineTransform::scale (scale));

                const juce::Point<float> c (25.0f, 25.0f);
                const auto angle = angleFor (value);
                const juce::Colour accent (0xfff26b1d);

                // Value ring: a light track and the accent arc from the minimum to the value.
                g.setColour (juce::Colour (0xff1d2330).withAlpha (0.16f));
                g.fillPath (strokedArc (c, 21.5f, minAngle, maxAngle, 3.4f));

                if (value > 0.0f)
                {
                    g.setGradientFill (juce::ColourGradient (accent.brighter (0.25f), 4.0f, 40.0f, accent.darker (0.15f), 46.0f, 40.0f, false));
                    g.fillPath (strokedArc (c, 21.5f, minAngle, angle, 3.4f));
                }

                // Soft drop shadow under the cap.
                fillGlow (g, c.translated (0.0f, 1.6f), 19.0f, juce::Colours::black.withAlpha (0.35f));

                // Cap: lit from above, with a dark outline and a thin highlight on its rim.
                const auto cap = juce::Rectangle<float> (32.0f, 32.0f).withCentre (c);
                g.setColour (juce::Colour (0xff101216));
                g.fillEllipse (cap.expanded (0.7f));
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff5a606d), cap.getY(), juce::Colour (0xff1b1e24), cap.getBottom()));
                g.fillEllipse (cap);

                const auto top = cap.reduced (3.0f);
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff262a32), top.getY(), juce::Colour (0xff3d424c), top.getBottom()));
                g.fillEllipse (top);
                g.setColour (juce::Colours::white.withAlpha (0.18f));
                g.drawEllipse (cap.reduced (0.5f), 0.8f);

                // Pointer: a white bar from near the centre to the rim, over a faint shadow.
                const auto inner = polar (c, 4.5f, angle);
                const auto outer = polar (c, 13.5f, angle);
                g.setColour (juce::Colours::black.withAlpha (0.4f));
                g.drawLine ({ inner.translated (0.0f, 0.7f), outer.translated (0.0f, 0.7f) }, 3.0f);
                g.setColour (juce::Colours::white);
                juce::Path pointer;
                pointer.startNewSubPath (inner);
                pointer.lineTo (outer);
                g.strokePath (pointer, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        };
    }

    std::unique_ptr<Skin> makeClassicSkin()
    {
        return std::make_unique<ClassicSkin>();
    }
}
