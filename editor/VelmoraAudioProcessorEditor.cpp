#include "VelmoraAudioProcessorEditor.h"
#include "PresetFiles.h"
#include "../engine/ParameterIds.h"
#include "../engine/VelmoraAudioProcessor.h"

VelmoraAudioProcessorEditor::VelmoraAudioProcessorEditor (VelmoraAudioProcessor& p, juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p), audioProcessor (p), valueTreeState (vts)
{
    setSize (760, 500);
    setResizable (false, false);

    gainLookAndFeel.setSkin ("classic");
    colorLookAndFeel.setSkin ("skull");
    spaceLookAndFeel.setSkin ("universe");
    ageLookAndFeel.setSkin ("delorean");

    // The gain knob keeps a text box position, but with no width or height it takes no room.
    setUpKnob (gainSlider, gainAttachment, ParameterIds::gain, juce::Slider::TextBoxBelow, gainLookAndFeel);
    setUpLabel (gainLabel, "gain", { 415, 405, 50, 20 }, false);
    setUpKnob (timeSlider, timeAttachment, ParameterIds::time, juce::Slider::NoTextBox, gainLookAndFeel);
    setUpLabel (timeLabel, "time", { 305, 405, 50, 20 }, false);
    setUpKnob (colorSlider, colorAttachment, ParameterIds::color, juce::Slider::NoTextBox, colorLookAndFeel);
    setUpLabel (colorLabel, "COLOR", { 90, 165, 100, 25 }, true);
    setUpKnob (spaceSlider, spaceAttachment, ParameterIds::space, juce::Slider::NoTextBox, spaceLookAndFeel);
    setUpLabel (spaceLabel, "SPACE", { 335, 165, 100, 25 }, true);
    setUpKnob (ageSlider, ageAttachment, ParameterIds::age, juce::Slider::NoTextBox, ageLookAndFeel);
    setUpLabel (ageLabel, "AGE", { 600, 165, 100, 25 }, true);

    saveButton = makeButton ("save");
    loadButton = makeButton ("load");

    timeSlider.setBounds (300, 420, 50, 50);
    gainSlider.setBounds (410, 420, 50, 50);
    colorSlider.setBounds (60, 180, 150, 150);
    spaceSlider.setBounds (305, 180, 150, 150);
    ageSlider.setBounds (550, 180, 150, 150);
    saveButton->setBounds (330, 50, 50, 20);
    loadButton->setBounds (380, 50, 50, 20);

    // Back to front: the labels come last, so they lie over the top strip of their knobs.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &gainSlider, &timeSlider, &colorSlider, &spaceSlider, &ageSlider, saveButton.get(), loadButton.get(),
             &timeLabel, &gainLabel, &colorLabel, &spaceLabel, &ageLabel })
        addAndMakeVisible (child);
}

VelmoraAudioProcessorEditor::~VelmoraAudioProcessorEditor() = default;

void VelmoraAudioProcessorEditor::setUpKnob (juce::Slider& slider, std::unique_ptr<Attachment>& attachment,
                                             const char* parameterID, juce::Slider::TextEntryBoxPosition textBox,
                                             myLookAndFeelV1& knobLook)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (textBox, false, 0, 0);
    attachment = std::make_unique<Attachment> (valueTreeState, parameterID, slider);
    slider.setLookAndFeel (&knobLook);
}

void VelmoraAudioProcessorEditor::setUpLabel (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds, bool large)
{
    label.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    label.setText (text, juce::dontSendNotification);

    if (large)
        label.setFont (juce::Font (25.0f, juce::Font::bold));

    label.setBounds (bounds);
}

std::unique_ptr<juce::TextButton> VelmoraAudioProcessorEditor::makeButton (const juce::String& text)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->addListener (this);
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    button->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffffffff));   // the V4 text-button outline
    return button;
}

void VelmoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffffffff));
}

void VelmoraAudioProcessorEditor::resized() {}

void VelmoraAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        juce::FileChooser chooser ("Save Preset", audioProcessor.presetDirectory, "*.xml", true);

        if (chooser.browseForFileToSave (true))
            PresetFiles::save (audioProcessor, chooser.getResult());
    }
    else if (button == loadButton.get())
    {
        juce::FileChooser chooser ("Load Preset", audioProcessor.presetDirectory, "*.xml", true);

        if (chooser.browseForFileToOpen())
            PresetFiles::load (audioProcessor, chooser.getResult());
    }
}
