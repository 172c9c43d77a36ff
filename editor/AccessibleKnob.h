#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A picture knob that a screen reader can name and the keyboard can turn. Its accessible title,
    description and value come from the framework's slider handler (the value text is the
    parameter's own, from the slider attachment, with the unit after it). With the keyboard
    focus, the arrow keys turn it by one step, Page Up and Page Down by a tenth of its range, and
    Home and End take it to its ends; each change is one drag gesture, so a host records it as
    automation. Any other key is left to the window (the standalone plays notes with them).
    A mouse click does not take the focus, so the focus ring appears only for keyboard use.
*/
class AccessibleKnob : public juce::Slider
{
public:
    struct Description
    {
        juce::String title;         // the parameter's name
        juce::String description;   // what it does, in one short phrase
        juce::String unit;          // after the value, or empty
        double arrowStep;           // in the parameter's own units
    };

    AccessibleKnob();

    /** What a screen reader says of the knob and how far an arrow key turns it. */
    void describe (const Description& description);

    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** Where the focus ring of a knob with these bounds is drawn (in the same coordinates): a
        circle around the picture, which fills the knob's square. */
    static juce::Rectangle<float> focusRingAround (juce::Rectangle<int> knobBounds) noexcept;

    /** Draws the ring around this knob when it has the focus, in its parent's coordinates: the
        parent paints it, since the ring lies partly outside the knob's own bounds. */
    void paintFocusRing (juce::Graphics& g) const;

    static constexpr float ringThickness = 3.0f;
    static constexpr juce::uint32 ringColour = 0xff1f5fd6;

private:
    /** The value a key takes the knob to, or nothing for a key that does not turn it. */
    std::optional<double> valueForKey (const juce::KeyPress& key) const;

    void repaintRing();

    double arrowStep = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccessibleKnob)
};
