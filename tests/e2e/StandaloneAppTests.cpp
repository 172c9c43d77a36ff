// The real standalone application, started in a private virtual X server with a fresh home
// folder, driven with the pointer as a user would, and judged by what it shows and by the
// settings file that it leaves behind.

#include "tests/e2e/StandaloneAppTest.h"
#include "tests/support/StateBlobs.h"

//==============================================================================
class QuitTest : public StandaloneAppTest, public ::testing::WithParamInterface<QuitMethod>
{
};

TEST_P (QuitTest, FirstStartShowsTheWindowAndStoresTheDefaultState)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (quitApplication (GetParam()));

    std::vector<Parameter> stored;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (stored));
    ASSERT_EQ (stored.size(), defaultParameters.size()) << listed (stored);

    for (size_t i = 0; i < defaultParameters.size(); ++i)
    {
        SCOPED_TRACE (defaultParameters[i].id);
        EXPECT_EQ (stored[i].id, defaultParameters[i].id) << "PARAM order: " << listed (stored);
        EXPECT_NEAR (stored[i].value, defaultParameters[i].value, valueTolerance);
    }
}

TEST_P (QuitTest, DraggingTheColorKnobUpIsStoredAndRestored)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before the drag"));   // painted and ready for input

    const auto centre = layout.editorToScreen (colorKnob.getCentre());
    ASSERT_TRUE (display->drag (centre, centre - juce::Point<int> (0, 100), 10));
    ASSERT_NO_FATAL_FAILURE (waitForInputToBeHandled());
    ASSERT_NO_FATAL_FAILURE (quitApplication (GetParam()));

    std::vector<Parameter> afterDrag;
    juce::MemoryBlock blobAfterDrag;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (afterDrag, &blobAfterDrag));

    for (const auto& expected : defaultParameters)
    {
        SCOPED_TRACE (expected.id);
        const auto* stored = find (afterDrag, expected.id);
        ASSERT_NE (stored, nullptr) << listed (afterDrag);

        if (expected.id == "color")
        {
            EXPECT_GT (stored->value, expected.value + valueTolerance) << "dragging the COLOR knob up did not raise color";
            std::cout << "[ value    ] color after the drag: " << stored->value << std::endl;
        }
        else
            EXPECT_NEAR (stored->value, expected.value, valueTolerance) << "the drag moved another knob";
    }

    // A second run restores the dragged value: the knob shows it, and it is stored again at quit.
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows (blobAfterDrag, "after the drag"));
    expectLooksDifferentFromDefaults (blobAfterDrag);
    ASSERT_NO_FATAL_FAILURE (quitApplication (GetParam()));

    std::vector<Parameter> afterSecondRun;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (afterSecondRun));

    for (const auto& first : afterDrag)
    {
        SCOPED_TRACE (first.id);
        const auto* second = find (afterSecondRun, first.id);
        ASSERT_NE (second, nullptr) << listed (afterSecondRun);
        EXPECT_NEAR (second->value, first.value, valueTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P (QuitMethods, QuitTest, ::testing::Values (QuitMethod::interrupt, QuitMethod::terminate, QuitMethod::hangUp, QuitMethod::closeButton),
                          [] (const ::testing::TestParamInfo<QuitMethod>& row) { return std::string (nameOf (row.param)); });

//==============================================================================
TEST_F (StandaloneAppTest, WindowShowsTheEditorAsDrawnOffScreen)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "defaults"));
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
}

TEST_F (StandaloneAppTest, StoredStateIsRestoredShownAndStoredBack)
{
    const std::vector<Parameter> state { { "age", 0.4 }, { "color", 5.5 }, { "gain", -6.0 }, { "space", 0.25 }, { "time", 0.3 } };
    const auto blob = StateBlobs::withParameters (state);
    ASSERT_TRUE (StoredState::writeSettings (settingsFile(), blob.toBase64Encoding()));

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows (blob, "restored state"));
    expectLooksDifferentFromDefaults (blob);
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));

    std::vector<Parameter> stored;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (stored));
    ASSERT_EQ (stored.size(), state.size()) << listed (stored);

    for (const auto& expected : state)
    {
        SCOPED_TRACE (expected.id);
        const auto* actual = find (stored, expected.id);
        ASSERT_NE (actual, nullptr) << listed (stored);
        EXPECT_NEAR (actual->value, expected.value, valueTolerance);
    }
}

TEST_F (StandaloneAppTest, AnyStoredStateLetsTheApplicationStartAndQuit)
{
    // A stored state that the framework's decoder cannot allocate (it aborted the program at
    // every start), one with a value that is not a number (it reached the sound engine), one
    // with an entity declaration (it was expanded): the application starts, quits, and stores a
    // state with every value a number, the unusable parts at their defaults.
    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    const struct
    {
        const char* name;
        juce::String stored;
        std::vector<Parameter> expected;
    } rows[] = {
        { "negative size", "-1.AB", defaultParameters },
        { "value not a number",
          StateBlobs::around (header
                              + "<APVTS><PARAM id=\"age\" value=\"0.5\"/><PARAM id=\"color\" value=\"nan\"/>"
                                "<PARAM id=\"gain\" value=\"-6.0\"/><PARAM id=\"space\" value=\"inf\"/>"
                                "<PARAM id=\"time\" value=\"0.3\"/></APVTS>")
              .toBase64Encoding(),
          { { "age", 0.5 }, { "color", 1.0 }, { "gain", -6.0 }, { "space", 0.0 }, { "time", 0.3 } } },
        { "entity declaration",
          StateBlobs::around (header + "<!DOCTYPE APVTS [<!ENTITY g \"-6.0\">]><APVTS><PARAM id=\"gain\" value=\"&g;\"/></APVTS>").toBase64Encoding(),
          defaultParameters },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (StoredState::writeSettings (settingsFile(), row.stored));

        ASSERT_NO_FATAL_FAILURE (startApplication());
        ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));

        std::vector<Parameter> stored;
        ASSERT_NO_FATAL_FAILURE (readStoredParameters (stored));

        for (const auto& expected : row.expected)
        {
            SCOPED_TRACE (expected.id);
            const auto* actual = find (stored, expected.id);
            ASSERT_NE (actual, nullptr) << listed (stored);
            EXPECT_NEAR (actual->value, expected.value, valueTolerance);
        }
    }
}

//==============================================================================
/** The window driven with the keyboard alone: where the focus ring shows, and what the keys store. */
class KeyboardOnlyTest : public StandaloneAppTest
{
protected:
    struct Knob
    {
        const char* name;
        juce::Rectangle<int> bounds;   // in the editor
    };

    // In the Tab order.
    static constexpr int knobCount = 5;
    const Knob knobs[knobCount] = {
        { "COLOR", colorKnob }, { "SPACE", { 305, 180, 150, 150 } }, { "AGE", { 550, 180, 150, 150 } },
        { "time", { 300, 420, 50, 50 } }, { "gain", { 410, 420, 50, 50 } },
    };

    /** Pixels of the focus ring's blue in the white strip just outside a knob's square, where
        the ring passes beside the middle of each side and nothing else is drawn in blue. */
    int ringPixelsAround (const juce::Image& shot, juce::Rectangle<int> knob) const
    {
        const auto isRingBlue = [] (juce::Colour c)
        { return std::abs (c.getRed() - 0x1f) < 40 && std::abs (c.getGreen() - 0x5f) < 40 && std::abs (c.getBlue() - 0xd6) < 40; };

        const auto strip = knob.expanded (6);
        int count = 0;

        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                if (! knob.contains (x, y) && isRingBlue (shot.getPixelAt (layout.editorArea().getX() + x, layout.editorArea().getY() + y)))
                    ++count;

        return count;
    }

    /** Waits until the window shows the ring around the knob with this index alone (-1: none). */
    void expectRingAround (int focused, const juce::String& what)
    {
        std::array<int, knobCount> counts {};
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) pictureTimeoutMs;

        for (;;)
        {
            const auto shot = display->screenshot (windowId);
            ASSERT_TRUE (shot.isValid());

            for (int i = 0; i < knobCount; ++i)
                counts[(size_t) i] = ringPixelsAround (shot, knobs[i].bounds);

            const auto showsIt = [&] (int i) { return i == focused ? counts[(size_t) i] >= 40 : counts[(size_t) i] == 0; };

            if (std::all_of (counts.begin(), counts.end(), [&, i = 0] (int) mutable { return showsIt (i++); }))
                break;

            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                for (int i = 0; i < knobCount; ++i)
                    ADD_FAILURE() << what << ": " << counts[(size_t) i] << " ring pixels beside " << knobs[i].name
                                  << (i == focused ? " (it has the focus)" : " (it has not)");

                savePicture (shot, juce::File::getCurrentWorkingDirectory().getChildFile (fileNameFor ("KeyboardOnly_" + what) + ".png"));
                return;
            }

            juce::Thread::sleep (100);
        }

        std::cout << "[ ring     ] " << what << ": " << counts[(size_t) juce::jmax (0, focused)] << " ring pixels" << std::endl;
    }
};

TEST_F (KeyboardOnlyTest, TabShowsTheRingAroundEachKnobInTurnThenReachesTheButtons)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before any key"));   // no ring until a key moves the focus
    ASSERT_TRUE (display->run ({ "xdotool", "windowfocus", "--sync", windowId }).succeeded());

    for (int i = 0; i < knobCount; ++i)
    {
        ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Tab" }));
        ASSERT_NO_FATAL_FAILURE (expectRingAround (i, juce::String ("Tab to ") + knobs[i].name));
    }

    // On to "save", "load" and the title bar's Options button: no knob has the focus; one more
    // Tab comes round to COLOR, and Shift+Tab goes back the same way.
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Tab" }));
    ASSERT_NO_FATAL_FAILURE (expectRingAround (-1, "Tab to save"));
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Tab", "Tab", "Tab" }));
    ASSERT_NO_FATAL_FAILURE (expectRingAround (0, "round again to COLOR"));
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab" }));
    ASSERT_NO_FATAL_FAILURE (expectRingAround (4, "Shift+Tab back to gain"));

    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
}

TEST_F (KeyboardOnlyTest, ArrowPageHomeAndEndKeysChangeTheStoredValues)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before any key"));
    ASSERT_TRUE (display->run ({ "xdotool", "windowfocus", "--sync", windowId }).succeeded());

    // AGE: a tenth of its range up from 0.01, on the 0.01 grid. Time: to its end, and one step
    // back. Gain: to its start, and three steps of 0.1 dB up. Color and Space are passed over.
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Tab", "Tab", "Tab", "Page_Up" }));
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Tab", "End", "Down" }));
    ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Tab", "Home", "Up", "Right", "Up" }));
    ASSERT_NO_FATAL_FAILURE (expectRingAround (4, "gain after its keys"));
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));

    std::vector<Parameter> stored;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (stored));
    const std::vector<Parameter> expected { { "age", 0.11 }, { "color", 1.0 }, { "gain", -69.7 }, { "space", 0.0 }, { "time", 0.99 } };

    for (const auto& parameter : expected)
    {
        SCOPED_TRACE (parameter.id);
        const auto* value = find (stored, parameter.id);
        ASSERT_NE (value, nullptr) << listed (stored);
        EXPECT_NEAR (value->value, parameter.value, valueTolerance);
    }
}
