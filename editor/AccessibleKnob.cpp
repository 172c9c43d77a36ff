#include "editor/AccessibleKnob.h"

AccessibleKnob::AccessibleKnob()
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void AccessibleKnob::describe (const Description& description)
{
    setTitle (description.title);
    setDescription (description.description);
    arrowStep = description.arrowStep;

    // The slider's text (and so its accessible value) is the attachment's parameter text plus this.
    setTextValueSuffix (description.unit.isNotEmpty() ? " " + description.unit : juce::String());
}

bool AccessibleKnob::keyPressed (const juce::KeyPress& key)
{
    const auto target = valueForKey (key);

    if (! target.has_value())
        return false;

    // The framework's own slider keys change the value without a gesture, so a host would not
    // record them as automation; at an end, a key that changes nothing starts no gesture.
    if (juce::jlimit (getMinimum(), getMaximum(), *target) != getValue())
    {
        ScopedDragNotification gesture (*this);
        setValue (*target, juce::sendNotificationSync);
    }

    return true;
}

std::optional<double> AccessibleKnob::valueForKey (const juce::KeyPress& key) const
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return {};

    const auto value = getValue();
    const auto page = (getMaximum() - getMinimum()) / 10.0;
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return value + arrowStep;

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return value - arrowStep;

    if (code == juce::KeyPress::pageUpKey)
        return value + page;

    if (code == juce::KeyPress::pageDownKey)
        return value - page;

    if (code == juce::KeyPress::homeKey)
        return getMinimum();

    if (code == juce::KeyPress::endKey)
        return getMaximum();

    return {};
}

void AccessibleKnob::focusGained (FocusChangeType cause)
{
    juce::Slider::focusGained (cause);
    repaintRing();
}

void AccessibleKnob::focusLost (FocusChangeType cause)
{
    juce::Slider::focusLost (cause);
    repaintRing();
}

juce::Rectangle<float> AccessibleKnob::focusRingAround (juce::Rectangle<int> knobBounds) noexcept
{
    // Two pixels of white between the picture's edge and the ring.
    return knobBounds.toFloat().expanded (2.0f + ringThickness * 0.5f);
}

void AccessibleKnob::paintFocusRing (juce::Graphics& g) const
{
    if (! hasKeyboardFocus (false))
        return;

    g.setColour (juce::Colour (ringColour));
    g.drawEllipse (focusRingAround (getBounds()), ringThickness);
}

void AccessibleKnob::repaintRing()
{
    if (auto* parent = getParentComponent())
        parent->repaint (focusRingAround (getBounds()).getSmallestIntegerContainer().expanded (1));
}
