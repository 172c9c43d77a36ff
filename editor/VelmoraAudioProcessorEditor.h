#pragma once

#include "myLookAndFeelV1.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VelmoraAudioProcessor;

/**
    The window content: a fixed 760 by 500 white panel with five picture knobs bound to the
    parameters, their labels, and the "save" and "load" preset buttons.
*/
class VelmoraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Button::Listener
{
public:
    VelmoraAudioProcessorEditor (VelmoraAudioProcessor& p, juce::AudioProcessorValueTreeState& vts);
    ~VelmoraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void setUpKnob (juce::Slider& slider, std::unique_ptr<Attachment>& attachment, const char* parameterID,
                    juce::Slider::TextEntryBoxPosition textBox, myLookAndFeelV1& knobLook);
    static void setUpLabel (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds, bool large);
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& text);

    VelmoraAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;

    // Each look-and-feel is declared before the sliders that use it, and each attachment after
    // its slider, so that destruction never leaves a slider or an attachment dangling.
    myLookAndFeelV1 gainLookAndFeel;
    juce::Slider gainSlider;
    std::unique_ptr<Attachment> gainAttachment;
    juce::Label gainLabel;

    juce::Slider timeSlider;
    std::unique_ptr<Attachment> timeAttachment;
    juce::Label timeLabel;

    myLookAndFeelV1 colorLookAndFeel;
    juce::Slider colorSlider;
    std::unique_ptr<Attachment> colorAttachment;
    juce::Label colorLabel;

    myLookAndFeelV1 spaceLookAndFeel;
    juce::Slider spaceSlider;
    std::unique_ptr<Attachment> spaceAttachment;
    juce::Label spaceLabel;

    myLookAndFeelV1 ageLookAndFeel;
    juce::Slider ageSlider;
    std::unique_ptr<Attachment> ageAttachment;
    juce::Label ageLabel;

    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> loadButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessorEditor)
};
