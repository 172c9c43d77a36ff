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
        const char* description;   // what a screen reader says the knob does
        double arrowStep;          // one arrow key's turn
        int focusOrder;            // place in the Tab order: the big knobs left to right, then time and gain
    };

    // The gain knob keeps a text box position, but with no width or height it takes no room.
    const std::array<KnobLayout, 5> knobTable { {
        { ParameterIds::gain, "classic", { 410, 420, 50, 50 }, juce::Slider::TextBoxBelow, "gain", { 415, 405, 50, 20 }, false,
          "Output level", 0.1, 5 },
        { ParameterIds::time, "classic", { 300, 420, 50, 50 }, juce::Slider::NoTextBox, "time", { 305, 405, 50, 20 }, false,
          "How slowly the notes rise and fade", 0.01, 4 },
        { ParameterIds::color, "skull", { 60, 180, 150, 150 }, juce::Slider::NoTextBox, "COLOR", { 90, 165, 100, 25 }, true,
          "Saturation drive", 0.01, 1 },
        { ParameterIds::space, "universe", { 305, 180, 150, 150 }, juce::Slider::NoTextBox, "SPACE", { 335, 165, 100, 25 }, true,
          "Delay and reverb amount", 0.01, 2 },
        { ParameterIds::age, "delorean", { 550, 180, 150, 150 }, juce::Slider::NoTextBox, "AGE", { 600, 165, 100, 25 }, true,
          "Noise and a narrower band", 0.01, 3 },
    } };

    // The buttons come after the knobs in the Tab order.
    constexpr int saveFocusOrder = 6;
    constexpr int loadFocusOrder = 7;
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
        knob.slider.setTextBoxIsEditable (false);   // an editable box, even with no size, takes a place in the Tab order
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, layout.parameterID, knob.slider);
        knob.slider.setLookAndFeel (&knob.look);
        knob.slider.setBounds (layout.bounds);
        const auto& parameter = *findParameter (layout.parameterID);
        // The unit spoken after the value: only a level has one a listener needs.
        const auto unit = parameter.unit == ParameterUnit::decibels ? "dB" : "";
        knob.slider.describe ({ parameter.name, layout.description, unit, layout.arrowStep });
        knob.slider.setExplicitFocusOrder (layout.focusOrder);

        knob.label.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
        knob.label.setText (layout.labelText, juce::dontSendNotification);

        if (layout.largeLabel)
            knob.label.setFont (juce::Font (25.0f, juce::Font::bold));

        knob.label.setBounds (layout.labelBounds);

        // The knob itself carries the name, so a screen reader does not read it twice.
        knob.label.setAccessible (false);
    }

    saveButton = makeButton ("save", "Save preset");
    loadButton = makeButton ("load", "Load preset");
    saveButton->setExplicitFocusOrder (saveFocusOrder);
    loadButton->setExplicitFocusOrder (loadFocusOrder);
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

std::unique_ptr<PressableTextButton> VelmoraAudioProcessorEditor::makeButton (const juce::String& text, const juce::String& accessibleName)
{
    auto button = std::make_unique<PressableTextButton> (text, accessibleName);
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

    // Under the knobs and labels: the ring lies outside the picture, and the labels stay legible.
    for (auto& knob : knobs)
        knob.slider.paintFocusRing (g);
}

void VelmoraAudioProcessorEditor::resized() {}

void VelmoraAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        juce::FileChooser chooser ("Save Preset", PresetFiles::saveDialogFolder (audioProcessor), "*.xml", true);

        if (chooser.browseForFileToSave (true))
            if (const auto saved = PresetFiles::save (audioProcessor, chooser.getResult()); saved.failed())
                PresetFiles::showSaveFailure (chooser.getResult(), saved);
    }
    else if (button == loadButton.get())
    {
        juce::FileChooser chooser ("Load Preset", PresetFiles::loadDialogFolder (audioProcessor), "*.xml", true);

        if (chooser.browseForFileToOpen())
            PresetFiles::load (audioProcessor, chooser.getResult());
    }
}
