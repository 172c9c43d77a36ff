#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws rotary sliders as picture knobs from a filmstrip: one PNG of square frames stacked top to
    bottom, frame 0 at the slider's minimum and the last frame at its maximum. Six skins are
    compiled in; with no skin loaded the knob reads "No Image". Everything else is drawn as the
    V4 look-and-feel draws it.
*/
class myLookAndFeelV1 : public juce::LookAndFeel_V4
{
public:
    myLookAndFeelV1();
    ~myLookAndFeelV1() override;

    /** Loads the compiled-in skin of that name ("classic", "universe", "skull", "illuminati",
        "delorean" or "clessidra"); an unknown name leaves the current picture. */
    void setSkin (juce::String skinName);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    /** The frame for a value: its linear position in the range, rounded up (so any value above
        the minimum shows at least frame 1). The slider's skew does not enter. */
    static int frameIndexFor (double value, double minimum, double maximum, int frameCount) noexcept;

    /** The square a frame is drawn into: centred on the knob's area, one pixel left of centre,
        with a side of twice the whole part of half the shorter side. */
    static juce::Rectangle<int> destinationFor (int x, int y, int width, int height) noexcept;

    /** Where "No Image" is written when there is no skin. */
    static juce::Rectangle<int> noImageAreaFor (int width, int height) noexcept;

private:
    juce::Image filmstrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (myLookAndFeelV1)
};
