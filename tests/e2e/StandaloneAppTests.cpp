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
