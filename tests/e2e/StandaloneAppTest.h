#pragma once

// The real standalone application, started in a private virtual X server with a fresh home
// folder, driven with the pointer and the keys as a user would, and judged by what it shows, what
// it says and the settings file that it leaves behind.

#include "tests/e2e/EditorPictures.h"
#include "tests/e2e/EditorWindow.h"
#include "tests/e2e/SpawnedProcess.h"
#include "tests/e2e/StoredState.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/support/ScratchFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <iostream>

namespace StandaloneAppTesting
{
    using namespace EditorWindow;
    using StateBlobs::find;
    using StateBlobs::listed;
    using StateBlobs::Parameter;

    /** What a fresh processor stores, in the stored order. */
    inline const std::vector<Parameter> defaultParameters = StateBlobs::storedDefaults();
    using StoredState::valueTolerance;

    inline const juce::File applicationBinary (VELMORA_STANDALONE_PATH);

    // Generous limits: they only keep a broken run from hanging.
    constexpr int windowTimeoutMs = 60000;
    constexpr int quitTimeoutMs = 30000;
    constexpr int pictureTimeoutMs = 20000;
    constexpr int inputTimeoutMs = 5000;

    // Where the pointer waits, away from the centred window, so that nothing shows a hover state.
    inline const juce::Point<int> pointerParking { 0, 0 };

    enum class QuitMethod
    {
        interrupt,    // SIGINT, as a Ctrl-C in the terminal sends
        terminate,    // SIGTERM, as a logout or `kill` sends
        hangUp,       // SIGHUP, as a closed terminal sends
        closeButton   // a click on the title bar's close button
    };

    inline int signalFor (QuitMethod method)
    {
        return method == QuitMethod::interrupt ? SIGINT : method == QuitMethod::terminate ? SIGTERM : SIGHUP;
    }

    inline const char* nameOf (QuitMethod method)
    {
        switch (method)
        {
            case QuitMethod::interrupt: return "Interrupt";
            case QuitMethod::terminate: return "Terminate";
            case QuitMethod::hangUp: return "HangUp";
            case QuitMethod::closeButton: return "CloseButton";
        }

        return "";
    }

    inline juce::String fileNameFor (const juce::String& text)
    {
        return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    }
}

using namespace StandaloneAppTesting;

/**
    One virtual X server and one fresh home folder per test, and the steps that the tests
    combine: start the application, quit it one way or the other, read what it stored, compare
    its window with the editor drawn off screen.
*/
class StandaloneAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (applicationBinary.existsAsFile()) << "no application at " << applicationBinary.getFullPathName();

        ASSERT_TRUE (workFolder.isDirectory());
        home = workFolder.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());

        display = std::make_unique<VirtualDisplay> (workFolder);
        ASSERT_TRUE (display->isReady()) << display->getError();
        ASSERT_TRUE (display->movePointer (pointerParking));
    }

    void TearDown() override
    {
        application.reset();
        display.reset();
    }

    juce::File settingsFile() const { return StoredState::settingsFileIn (home); }

    /** How the application of a test is started: with its own home folder on this display. */
    SpawnedProcess::Options applicationOptions() const
    {
        SpawnedProcess::Options options;
        options.arguments = { applicationBinary.getFullPathName() };
        options.environment.set ("HOME", home.getFullPathName());
        options.environment.set ("DISPLAY", display->getName());
        options.environment.set ("JACK_NO_START_SERVER", "1");   // no sound server may outlive the test
        options.outputFile = workFolder.getNonexistentChildFile ("application", ".log", false);
        return options;
    }

    /** Starts the application and waits for its window titled "Velmora". */
    void startApplication (const SpawnedProcess::Options& options)
    {
        application = std::make_unique<SpawnedProcess> (options);
        ASSERT_TRUE (application->isStarted()) << application->getError();

        const auto id = display->waitForWindow ("Velmora", windowTimeoutMs, [this] { return application->isRunning(); });
        ASSERT_TRUE (id.has_value()) << "no window titled \"Velmora\" appeared; the application "
                                     << (application->isRunning() ? "is still running" : "has ended") << ". Its output:\n"
                                     << application->readOutput();
        windowId = *id;

        const auto geometry = display->getGeometry (windowId);
        ASSERT_TRUE (geometry.has_value()) << "no geometry for window " << windowId;
        layout = Layout::from (*geometry);
        ASSERT_TRUE (layout.isPlausible()) << "a " << geometry->getWidth() << "x" << geometry->getHeight() << " window cannot hold the " << editorWidth << "x"
                                           << editorHeight << " editor";
    }

    void startApplication() { startApplication (applicationOptions()); }

    /** Waits for a visible window with exactly this title while the application runs. */
    std::optional<juce::String> waitForWindow (const juce::String& title)
    {
        return display->waitForWindow (title, windowTimeoutMs, [this] { return application != nullptr && application->isRunning(); });
    }

    /** Presses keys (xdotool's names: "Down", "Return"...) on whatever has the keyboard focus. */
    void pressKeys (const juce::StringArray& keys)
    {
        for (const auto& key : keys)
        {
            const auto result = display->run ({ "xdotool", "key", key });
            ASSERT_TRUE (result.succeeded()) << result.output;
            juce::Thread::sleep (200);
        }
    }

    /** Gives the notice window with this title the keyboard focus and presses Return, until the
        window is gone: with no window manager the focus may stay with the window under the
        pointer, so a key pressed without it can go to the window behind the notice. */
    void dismissNotice (const juce::String& title)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const auto notice = display->waitForWindow (title, 1000, [this] { return application != nullptr && application->isRunning(); });

            if (! notice.has_value())
                return;

            display->run ({ "xdotool", "windowfocus", "--sync", *notice });
            ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Return" }));
        }

        FAIL() << "the notice \"" << title << "\" does not go away";
    }

    /** Opens the title bar's Options menu and chooses its item number `item` (1 for the first),
        with the keys, as the menu's separators are skipped by them. */
    void chooseFromOptionsMenu (int item)
    {
        const auto optionsButton = layout.window.getPosition() + juce::Point<int> (layout.border + 8 + 30, layout.border + 6 + (layout.titleBarHeight - 8) / 2);
        ASSERT_TRUE (display->click (optionsButton));
        juce::Thread::sleep (500);

        // The menu opens with its corner at the pointer: just inside it, the pointer picks the
        // first item, and each Down moves one item further.
        ASSERT_TRUE (display->movePointer (optionsButton + juce::Point<int> (20, 8)));
        juce::Thread::sleep (200);
        for (int i = 1; i < item; ++i)
            ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Down" }));

        ASSERT_NO_FATAL_FAILURE (pressKeys ({ "Return" }));
    }

    /** Quits the application and expects it to end cleanly within the time limit. */
    void quitApplication (QuitMethod method)
    {
        ASSERT_TRUE (application != nullptr && application->isRunning()) << "the application is not running";

        if (method == QuitMethod::closeButton)
            ASSERT_TRUE (display->click (layout.closeButtonCentre()));
        else
            application->sendSignal (signalFor (method));

        const auto status = application->waitForExit (quitTimeoutMs);
        ASSERT_TRUE (status.has_value()) << "the application was still running " << quitTimeoutMs << " ms after "
                                         << (method == QuitMethod::closeButton ? "a click at " + layout.closeButtonCentre().toString()
                                                                               : juce::String ("signal ") + juce::String (signalFor (method)))
                                         << ". Its output:\n"
                                         << application->readOutput();
        EXPECT_TRUE (status->isCleanExit()) << "the application ended with " << status->describe() << ". Its output:\n" << application->readOutput();
        application.reset();
        ASSERT_TRUE (display->movePointer (pointerParking));
    }

    /** The parameters in the stored state, after checking the blob's layout. */
    void readStoredParameters (std::vector<Parameter>& parameters, juce::MemoryBlock* blobOut = nullptr)
    {
        juce::String error;
        const auto stored = StoredState::readParameters (settingsFile(), error, blobOut);
        ASSERT_TRUE (stored.has_value()) << error;
        parameters = *stored;
    }

    /** Compares the window's editor area with the editor drawn off screen from `state`, polling
        while the window may still be painting. A failing run leaves the pictures in the working folder. */
    void expectEditorShows (const juce::MemoryBlock& state, const juce::String& what)
    {
        const auto expected = EditorPictures::renderHeadless (state);
        ASSERT_EQ (expected.getBounds(), juce::Rectangle<int> (editorWidth, editorHeight));

        juce::Image shot;
        EditorPictures::Difference difference;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) pictureTimeoutMs;

        for (;;)
        {
            shot = display->screenshot (windowId);
            ASSERT_TRUE (shot.isValid()) << "no screenshot of window " << windowId;
            ASSERT_EQ (shot.getBounds(), layout.window.withZeroOrigin());

            difference = EditorPictures::compare (shot, layout.editorArea(), expected);

            if (EditorPictures::looksTheSame (difference) || juce::Time::getMillisecondCounter() >= deadline)
                break;

            juce::Thread::sleep (100);
        }

        std::cout << "[ picture  ] " << what << ": editor area at " << layout.editorArea().getPosition().toString()
                  << " of the window against the off-screen editor: " << EditorPictures::describe (difference) << std::endl;
        RecordProperty (fileNameFor (what).toStdString() + "_mean_difference", juce::String (difference.meanAbsolute, 4).toStdString());

        if (! EditorPictures::looksTheSame (difference))
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const auto prefix = fileNameFor (juce::String (info->test_suite_name()) + "_" + info->name() + "_" + what);
            const auto folder = juce::File::getCurrentWorkingDirectory();
            savePicture (shot, folder.getChildFile (prefix + "_window.png"));
            savePicture (expected, folder.getChildFile (prefix + "_expected.png"));
            savePicture (EditorPictures::differenceImage (shot, layout.editorArea(), expected), folder.getChildFile (prefix + "_difference.png"));
            ADD_FAILURE() << "the window's editor area does not show the editor for " << what << ": " << EditorPictures::describe (difference)
                          << "; pictures saved as " << folder.getFullPathName() << "/" << prefix << "_*.png";
        }
    }

    /** The window was found to show the editor for `state`; that only tells restored values from
        defaults if the knobs draw the two differently, which is checked here. */
    static void expectLooksDifferentFromDefaults (const juce::MemoryBlock& state)
    {
        const auto defaults = EditorPictures::renderHeadless ({});
        const auto difference = EditorPictures::compare (defaults, defaults.getBounds(), EditorPictures::renderHeadless (state));
        EXPECT_FALSE (EditorPictures::looksTheSame (difference))
            << "the knobs look the same at these values as at the defaults: " << EditorPictures::describe (difference);
    }

    /** Returns once the application has handled the input sent so far, or after a few seconds.
        The server delivers events in order, so when the "save" button shows the hover
        highlight of a pointer moved onto it, everything sent before has been handled too. */
    void waitForInputToBeHandled()
    {
        const auto area = saveButton + layout.editorArea().getPosition();
        const auto before = display->screenshot (windowId);
        ASSERT_TRUE (before.isValid());
        const auto unhovered = before.getClippedImage (area).createCopy();

        ASSERT_TRUE (display->movePointer (layout.editorToScreen (saveButton.getCentre())));

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) inputTimeoutMs;

        for (;;)
        {
            const auto shot = display->screenshot (windowId);

            if (shot.isValid() && EditorPictures::compare (shot, area, unhovered).maximum > 0)
                break;

            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                std::cout << "[ note     ] the \"save\" button showed no hover highlight; going on without knowing that the input was handled" << std::endl;
                break;
            }

            juce::Thread::sleep (50);
        }

        ASSERT_TRUE (display->movePointer (pointerParking));
    }

    static void savePicture (const juce::Image& image, const juce::File& file)
    {
        juce::PNGImageFormat png;
        file.deleteFile();

        if (juce::FileOutputStream out (file); out.openedOk())
            png.writeImageToStream (image, out);
    }

    const ScratchFolder scratch { "velmora-e2e-" };
    const juce::File workFolder { scratch.getFolder() };
    juce::File home;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<SpawnedProcess> application;
    juce::String windowId;
    Layout layout;
};
