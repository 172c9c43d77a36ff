// The editor as a screen reader and the keyboard reach it: the accessibility tree of a real
// editor (roles, names, descriptions, values, order), values set through the accessibility value
// interface and by the knob keys, and the gestures a host is told of for each.

#include "tests/support/ProcessorAccess.h"
#include "editor/AccessibleKnob.h"
#include "editor/PressableTextButton.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include "tests/support/XServerAtoms.h"

// Made before main, so before the framework opens the display and looks the atoms up.
static const WindowManagerAtoms windowManagerAtoms;
#endif

namespace
{
    /** Counts the gestures that a parameter reports to its listeners, as a host hears them. */
    struct GestureCounter : private juce::AudioProcessorParameter::Listener
    {
        explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureCounter() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override {}

        void parameterGestureChanged (int, bool starting) override
        {
            // A change that is not inside a begun gesture, or a gesture begun twice, is a fault.
            EXPECT_NE (starting, open) << (starting ? "a gesture began inside another" : "a gesture ended that had not begun");
            open = starting;
            begun += starting ? 1 : 0;
            ended += starting ? 0 : 1;
        }

        juce::AudioProcessorParameter& parameter;
        bool open = false;
        int begun = 0;
        int ended = 0;
    };

    struct AccessibleEditor : public ::testing::Test
    {
        void SetUp() override
        {
            editor.reset (processor.createEditor());

            // The framework gives a component an accessibility handler only on a window.
           #if ! JUCE_WINDOWS
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "no X display (run under a virtual X server)";
           #endif

            editor->addToDesktop (0);
        }

        /** The editor's accessible children, in the order a screen reader walks them. */
        std::vector<juce::AccessibilityHandler*> accessibleChildren() const
        {
            auto* handler = editor->getAccessibilityHandler();
            return handler != nullptr ? handler->getChildren() : std::vector<juce::AccessibilityHandler*> {};
        }

        AccessibleKnob& knobTitled (const juce::String& title)
        {
            for (auto* child : editor->getChildren())
                if (auto* knob = dynamic_cast<AccessibleKnob*> (child); knob != nullptr && knob->getTitle() == title)
                    return *knob;

            throw std::runtime_error (("no knob titled " + title).toStdString());
        }

        juce::AudioProcessorParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

        VelmoraAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** One element of the tree: its role, what is spoken for it, and (for a knob) its value's text. */
    struct Element
    {
        juce::AccessibilityRole role;
        const char* title;
        const char* description;
        const char* value;
    };

    // In reading order, which is also the Tab order; the labels are not there, as the knobs carry
    // their names. The values are those of the defaults.
    const Element expectedTree[] = {
        { juce::AccessibilityRole::slider, "Color", "Saturation drive", "1.00" },
        { juce::AccessibilityRole::slider, "Space", "Delay and reverb amount", "0.00" },
        { juce::AccessibilityRole::slider, "Age", "Noise and a narrower band", "0.01" },
        { juce::AccessibilityRole::slider, "Time", "How slowly the notes rise and fade", "0.01" },
        { juce::AccessibilityRole::slider, "Output Gain", "Output level", "0.00 dB" },
        { juce::AccessibilityRole::button, "Save preset", "", nullptr },
        { juce::AccessibilityRole::button, "Load preset", "", nullptr },
    };
}

TEST_F (AccessibleEditor, EveryControlHasARoleANameAndAValueInReadingOrder)
{
    const auto children = accessibleChildren();
    ASSERT_EQ (children.size(), std::size (expectedTree));

    for (size_t i = 0; i < children.size(); ++i)
    {
        const auto& expected = expectedTree[i];
        auto& element = *children[i];
        SCOPED_TRACE (expected.title);

        EXPECT_EQ (element.getRole(), expected.role);
        EXPECT_EQ (element.getTitle(), expected.title);
        EXPECT_EQ (element.getDescription(), expected.description);
        EXPECT_FALSE (element.getCurrentState().isIgnored());

        if (expected.value != nullptr)
        {
            auto* value = element.getValueInterface();
            ASSERT_NE (value, nullptr);
            EXPECT_FALSE (value->isReadOnly());
            EXPECT_EQ (value->getCurrentValueAsString(), expected.value);
        }
        else
        {
            EXPECT_TRUE (element.getActions().contains (juce::AccessibilityActionType::press));
        }
    }
}

TEST_F (AccessibleEditor, TabVisitsTheKnobsThenTheButtonsAndEveryOneTakesTheFocus)
{
    // The traverser that the Tab key and screen readers both follow.
    const auto order = editor->createKeyboardFocusTraverser()->getAllComponents (editor.get());
    ASSERT_EQ (order.size(), std::size (expectedTree));

    for (size_t i = 0; i < order.size(); ++i)
    {
        SCOPED_TRACE (expectedTree[i].title);
        EXPECT_EQ (order[i]->getTitle(), expectedTree[i].title);
        EXPECT_TRUE (order[i]->getWantsKeyboardFocus());
    }
}

TEST_F (AccessibleEditor, AValueSetByAScreenReaderMovesTheParameterInOneGesture)
{
    const struct
    {
        const char* title;
        const char* id;
        double value;
        const char* text;   // the knob's value text afterwards
    } rows[] = {
        { "Output Gain", "gain", -6.0, "-6.00 dB" },
        { "Color", "color", 5.5, "5.50" },
        { "Time", "time", 0.3, "0.30" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        auto* value = knobTitled (row.title).getAccessibilityHandler()->getValueInterface();
        ASSERT_NE (value, nullptr);

        GestureCounter gestures (parameter (row.id));
        value->setValue (row.value);

        EXPECT_NEAR (parameterValue (processor, row.id), row.value, 1.0e-6);
        EXPECT_EQ (gestures.begun, 1);
        EXPECT_EQ (gestures.ended, 1);
        EXPECT_EQ (value->getCurrentValueAsString(), row.text);
    }

    // The text form, as a screen reader's edit field sends it, unit and all.
    auto* gain = knobTitled ("Output Gain").getAccessibilityHandler()->getValueInterface();
    GestureCounter gestures (parameter ("gain"));
    gain->setValueAsString ("-12.5 dB");
    EXPECT_NEAR (parameterValue (processor, "gain"), -12.5, 1.0e-6);
    EXPECT_EQ (gestures.begun, 1);
}

TEST_F (AccessibleEditor, KnobKeysTurnByTheirStepEachInOneGesture)
{
    using Key = juce::KeyPress;
    const struct
    {
        const char* name;
        const char* title;
        const char* id;
        float before;
        Key key;
        float after;
    } rows[] = {
        { "up by 0.1 dB", "Output Gain", "gain", -6.0f, Key (Key::upKey), -5.9f },
        { "right by 0.1 dB", "Output Gain", "gain", -6.0f, Key (Key::rightKey), -5.9f },
        { "down by 0.1 dB", "Output Gain", "gain", -6.0f, Key (Key::downKey), -6.1f },
        { "left by 0.1 dB", "Output Gain", "gain", -6.0f, Key (Key::leftKey), -6.1f },
        { "page up by a tenth of -70 to 12", "Output Gain", "gain", -6.0f, Key (Key::pageUpKey), 2.2f },
        { "page down by a tenth", "Output Gain", "gain", -6.0f, Key (Key::pageDownKey), -14.2f },
        { "home to the minimum", "Output Gain", "gain", -6.0f, Key (Key::homeKey), -70.0f },
        { "end to the maximum", "Output Gain", "gain", -6.0f, Key (Key::endKey), 12.0f },
        { "up by 0.01", "Space", "space", 0.5f, Key (Key::upKey), 0.51f },
        { "down by 0.01", "Time", "time", 0.5f, Key (Key::downKey), 0.49f },
        { "page up by a tenth of 0.01 to 1, on the grid", "Time", "time", 0.5f, Key (Key::pageUpKey), 0.6f },
        { "page up by a tenth of 1 to 20", "Color", "color", 1.0f, Key (Key::pageUpKey), 2.9f },
        { "end to 1", "Age", "age", 0.01f, Key (Key::endKey), 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setParameter (processor, row.id, row.before);
        GestureCounter gestures (parameter (row.id));

        EXPECT_TRUE (knobTitled (row.title).keyPressed (row.key));
        EXPECT_NEAR (parameterValue (processor, row.id), row.after, 1.0e-4);
        EXPECT_EQ (gestures.begun, 1);
        EXPECT_EQ (gestures.ended, 1);
    }
}

TEST_F (AccessibleEditor, KeysThatChangeNothingStartNoGestureAndNoteKeysNeverTurnAKnob)
{
    using Key = juce::KeyPress;
    const struct
    {
        const char* name;
        float before;
        Key key;
        bool used;   // kept from the window (the standalone's note keys are not)
    } rows[] = {
        { "up at the maximum", 12.0f, Key (Key::upKey), true },
        { "end at the maximum", 12.0f, Key (Key::endKey), true },
        { "home at the minimum", -70.0f, Key (Key::homeKey), true },
        { "page down at the minimum", -70.0f, Key (Key::pageDownKey), true },
        { "a note key", -6.0f, Key ('a'), false },
        { "the note key for A4", -6.0f, Key ('h'), false },
        { "the octave key", -6.0f, Key ('x'), false },
        { "Tab, which moves the focus", -6.0f, Key (Key::tabKey), false },
        { "up with Ctrl, left to shortcuts", -6.0f, Key (Key::upKey, juce::ModifierKeys::ctrlModifier, 0), false },
    };

    auto& knob = knobTitled ("Output Gain");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setParameter (processor, "gain", row.before);
        GestureCounter gestures (parameter ("gain"));

        EXPECT_EQ (knob.keyPressed (row.key), row.used);
        EXPECT_FLOAT_EQ (parameterValue (processor, "gain"), row.before);
        EXPECT_EQ (gestures.begun, 0);
    }
}

TEST (PressableTextButton, SpaceAndEnterPressItAndOtherKeysPassOn)
{
    PressableTextButton button ("save", "Save preset");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('a')));

    // A key's click arrives as a message, as the framework's own Enter does.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (clicks, 2);
}
