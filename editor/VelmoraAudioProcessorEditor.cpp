#include "editor/VelmoraAudioProcessorEditor.h"
#include "editor/PresetFiles.h"
#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"

namespace
{
    /** Where each knob sits, how it looks and what its label says. */
    struct KnobLayout
    {
        const char* parameterID;
        const char* skin;
        juce::Rectangle<int> bounds;
        juce::Slider::TextEntryBoxPosition textBox;
        const char* labelText;
        juce::Rectangle<int> labelBounds;
        bool largeLabel;   // bold at 25 points, else the framework's default font
    };

    // The gain knob keeps a text box position, but with no width or height it takes no room.
    const std::array<KnobLayout, 5> knobTable { {
        { ParameterIds::gain, "classic", { 410, 420, 50, 50 }, juce::Slider::TextBoxBelow, "gain", { 415, 405, 50, 20 }, false },
        { ParameterIds::time, "classic", { 300, 420, 50, 50 }, juce::Slider::NoTextBox, "time", { 305, 405, 50, 20 }, false },
        { ParameterIds::color, "skull", { 60, 180, 150, 150 }, juce::Slider::NoTextBox, "COLOR", { 90, 165, 100, 25 }, true },
        { ParameterIds::space, "universe", { 305, 180, 150, 150 }, juce::Slider::NoTextBox, "SPACE", { 335, 165, 100, 25 }, true },
        { ParameterIds::age, "delorean", { 550, 180, 150, 150 }, juce::Slider::NoTextBox, "AGE", { 600, 165, 100, 25 }, true },
    } };
}

VelmoraAudioProcessorEditor::VelmoraAudioProcessorEditor (VelmoraAudioProcessor& p, juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      valueTreeState (vts)
{
    setSize (760, 500);
    setResizable (false, false);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& layout = knobTable[i];
        auto& knob = knobs[i];

        knob.look.setSkin (layout.skin);
        knob.slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.slider.setTextBoxStyle (layout.textBox, false, 0, 0);
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, layout.parameterID, knob.slider);
        knob.slider.setLookAndFeel (&knob.look);
        knob.slider.setBounds (layout.bounds);

        knob.label.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
        knob.label.setText (layout.labelText, juce::dontSendNotification);

        if (layout.largeLabel)
            knob.label.setFont (juce::Font (25.0f, juce::Font::bold));

        knob.label.setBounds (layout.labelBounds);
    }

    saveButton = makeButton ("save");
    loadButton = makeButton ("load");
    saveButton->setBounds (330, 50, 50, 20);
    loadButton->setBounds (380, 50, 50, 20);

    // Back to front: the labels come last, so they lie over the top strip of their knobs.
    for (auto& knob : knobs)
        addAndMakeVisible (knob.slider);

    addAndMakeVisible (saveButton.get());
    addAndMakeVisible (loadButton.get());

    for (auto& knob : knobs)
        addAndMakeVisible (knob.label);
}

VelmoraAudioProcessorEditor::~VelmoraAudioProcessorEditor() = default;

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
            if (const auto saved = PresetFiles::save (audioProcessor, chooser.getResult()); saved.failed())
                PresetFiles::showSaveFailure (chooser.getResult(), saved);
    }
    else if (button == loadButton.get())
    {
        juce::FileChooser chooser ("Load Preset", audioProcessor.presetDirectory, "*.xml", true);

        if (chooser.browseForFileToOpen())
            PresetFiles::load (audioProcessor, chooser.getResult());
    }
}
