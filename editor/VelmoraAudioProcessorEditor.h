#pragma once

#include "editor/AccessibleKnob.h"
#include "editor/PressableTextButton.h"
#include "editor/myLookAndFeelV1.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

class VelmoraAudioProcessor;

/**
    The window content: a fixed 760 by 500 white panel with five picture knobs bound to the
    parameters, their labels, and the "save" and "load" preset buttons.
*/
class VelmoraAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Button::Listener
{
public:
    VelmoraAudioProcessorEditor (VelmoraAudioProcessor& p, juce::AudioProcessorValueTreeState& vts);
    ~VelmoraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    /** One knob with everything that belongs to it. The look-and-feel is declared before the
        slider that uses it and the attachment after its slider, so that destruction never leaves
        a slider or an attachment dangling. */
    struct Knob
    {
        myLookAndFeelV1 look;
        AccessibleKnob slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::Label label;
    };

    std::unique_ptr<PressableTextButton> makeButton (const juce::String& text, const juce::String& accessibleName);

    VelmoraAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;

    std::array<Knob, 5> knobs;   // in the order of the knob table: gain, time, color, space, age

    std::unique_ptr<PressableTextButton> saveButton;
    std::unique_ptr<PressableTextButton> loadButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessorEditor)
};
