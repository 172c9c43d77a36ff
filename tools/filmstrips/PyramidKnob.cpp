/*
 * Draws a 128-pixel rotary knob skin: a dark base first, then an orange sweep over it for the
 * value. Callers get it only as a Skin from the factory.
 */
#include "Drawing.h"
#include "Filmstrip.h"

namespace filmstrips
{
    namespace
    {
        class PyramidSkin final : public Skin
        {
        public:
            juce::String fileName() const override { return "rotary_illuminati.png"; }
            int frameSize() const override { return 128; }

            void drawFrame (juce::Graphics& g, float value) const override
            {
                drawBigKnobBase (g, { juce::Colour (0xff303030), juce::Colour (0xff101010) });
                drawBigKnobValue (g, value, sweep, juce::Colours::orange);
            }

            // Built once with the skin, so each const drawFrame call reuses it.
            juce::Image sweep = makeSweepFill (128, [] (float) { return juce::Colours::orange; });
        };
    }

    std::unique_ptr<Skin> makePyramidSkin()
    {
        return std::make_unique<PyramidSkin>();
    }
}
