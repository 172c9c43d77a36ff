// The Windows build of the standalone application, run under Wine in a fresh prefix on a private
// virtual X server: its window shows the same editor as the Linux build, it quits cleanly when
// Windows asks it to close, it keeps its state in the prefix's application-data folder and
// restores it, and its preset dialogs start in the all-users documents folder.

#include "tests/e2e/EditorPictures.h"
#include "tests/e2e/EditorWindow.h"
#include "tests/e2e/StoredState.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/wine/WinePrefix.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <iostream>

namespace
{
    using namespace EditorWindow;
    using StateBlobs::Parameter;
    const std::vector<Parameter> defaultParameters = StateBlobs::storedDefaults();
    using StoredState::valueTolerance;

    const juce::File applicationBinary (VELMORA_WINDOWS_STANDALONE);

    // Generous limits: they only keep a broken run from hanging.
    constexpr int windowTimeoutMs = 90000;
    constexpr int quitTimeoutMs = 60000;
    constexpr int pictureTimeoutMs = 30000;
    constexpr int fileTimeoutMs = 30000;

    // From the editor's layout: each knob below the label that overlaps its top edge, the labels,
    // the buttons, and two bands with nothing but background.
    const juce::Rectangle<int> knobAreas[] {
        { 410, 425, 50, 45 }, { 300, 425, 50, 45 }, { 60, 190, 150, 140 }, { 305, 190, 150, 140 }, { 550, 190, 150, 140 }
    };
    const juce::Rectangle<int> textAreas[] { { 415, 405, 50, 20 },  { 305, 405, 50, 20 }, { 90, 165, 100, 25 }, { 335, 165, 100, 25 },
                                             { 600, 165, 100, 25 }, { 330, 50, 50, 20 },  { 380, 50, 50, 20 } };
    const juce::Rectangle<int> backgroundAreas[] { { 0, 80, 760, 80 }, { 0, 335, 760, 65 } };

    /** Polls until `condition` holds or the time is up; returns whether it held. */
    bool waitFor (int timeoutMs, const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

            juce::Thread::sleep (100);
        }

        return true;
    }
}

class WineStandaloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (applicationBinary.existsAsFile()) << "no Windows application at " << applicationBinary.getFullPathName();
        ASSERT_TRUE (prefix.isReady()) << prefix.getError();

        // Each test starts without stored settings, as on a first start.
        settingsFolder().deleteRecursively();

        ASSERT_TRUE (workFolder.isDirectory());
        ASSERT_TRUE (display().movePointer ({ 0, 0 }));
    }

    void TearDown() override { application.reset(); }

    juce::File settingsFolder() const { return prefix.userApplicationData().getChildFile ("Velmora"); }
    juce::File settingsFile() const { return settingsFolder().getChildFile ("Velmora.settings"); }

    void startApplication()
    {
        application = prefix.start (applicationBinary.getFullPathName(), {}, workFolder.getNonexistentChildFile ("application", ".log", false));
        ASSERT_TRUE (application->isStarted()) << application->getError();

        const auto id = display().waitForWindow ("Velmora", windowTimeoutMs, [this] { return application->isRunning(); });
        ASSERT_TRUE (id.has_value()) << "no window titled \"Velmora\" appeared. Output:\n" << application->readOutput();
        windowId = *id;

        const auto geometry = display().getGeometry (windowId);
        ASSERT_TRUE (geometry.has_value());
        layout = Layout::from (*geometry);
        ASSERT_TRUE (layout.isPlausible()) << "a " << geometry->getWidth() << "x" << geometry->getHeight() << " window cannot hold the " << editorWidth << "x"
                                           << editorHeight << " editor";

        // Without a window manager nothing gives the window the input focus, and Wine passes the
        // pointer's clicks only to a window that has it.
        ASSERT_TRUE (display().run ({ "xdotool", "windowfocus", "--sync", windowId }).succeeded());
    }

    /** Asks the application to close, as Windows does at a logout or from the task manager, and
        expects it to end cleanly. */
    void quitApplication()
    {
        ASSERT_TRUE (application != nullptr && application->isRunning());
        const auto request = prefix.run ("taskkill", { "/IM", "Velmora.exe" }, quitTimeoutMs);
        ASSERT_TRUE (request.succeeded()) << "taskkill: " << request.output;

        const auto status = application->waitForExit (quitTimeoutMs);
        ASSERT_TRUE (status.has_value()) << "still running " << quitTimeoutMs << " ms after the close request. Output:\n" << application->readOutput();
        EXPECT_TRUE (status->isCleanExit()) << status->describe() << ". Output:\n" << application->readOutput();
        application.reset();
    }

    void readStoredParameters (std::vector<Parameter>& parameters, juce::MemoryBlock* blobOut = nullptr)
    {
        juce::String error;
        const auto stored = StoredState::readParameters (settingsFile(), error, blobOut);
        ASSERT_TRUE (stored.has_value()) << error;
        parameters = *stored;
    }

    /** The window shows the editor that the Linux build draws for `state`: the same knob pictures
        and background, and text where the labels and buttons are (its font may differ). */
    void expectEditorShows (const juce::MemoryBlock& state, const juce::String& what)
    {
        const auto expected = EditorPictures::renderHeadless (state);
        juce::Image shot;
        juce::StringArray problems;

        waitFor (pictureTimeoutMs,
                 [&]
                 {
                     problems.clear();
                     shot = display().screenshot (windowId);

                     if (! shot.isValid())
                     {
                         problems.add ("no screenshot");
                         return false;
                     }

                     for (const auto& area : knobAreas)
                         compareArea (shot, expected, area, "knob", problems);

                     for (const auto& area : backgroundAreas)
                         compareArea (shot, expected, area, "background", problems);

                     for (const auto& area : textAreas)
                         if (darkPixels (shot, area + layout.editorArea().getPosition()) < 10)
                             problems.add ("no text at " + area.toString());

                     return problems.isEmpty();
                 });

        std::cout << "[ picture  ] " << what << ": " << (problems.isEmpty() ? juce::String ("as drawn on Linux") : problems.joinIntoString ("; ")) << std::endl;

        if (! problems.isEmpty() && shot.isValid())
        {
            const auto file =
                juce::File::getCurrentWorkingDirectory().getChildFile ("wine_" + what.retainCharacters ("abcdefghijklmnopqrstuvwxyz") + "_window.png");
            juce::PNGImageFormat png;
            file.deleteFile();

            if (juce::FileOutputStream out (file); out.openedOk())
                png.writeImageToStream (shot, out);
        }

        EXPECT_TRUE (problems.isEmpty()) << what << ": " << problems.joinIntoString ("; ");
    }

    void compareArea (const juce::Image& shot, const juce::Image& expected, juce::Rectangle<int> area, const juce::String& kind,
                      juce::StringArray& problems) const
    {
        const auto difference = EditorPictures::compare (shot, area + layout.editorArea().getPosition(), expected.getClippedImage (area).createCopy());

        if (! EditorPictures::looksTheSame (difference))
            problems.add (kind + " " + area.toString() + ": " + EditorPictures::describe (difference));
    }

    static int darkPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;

        return count;
    }

    /** The prefix's display; only once SetUp has found the prefix ready. */
    VirtualDisplay& display() { return prefix.getDisplay(); }

    WinePrefix& prefix = WinePrefix::get();
    const ScratchFolder scratch { "velmora-wine-e2e-" };
    const juce::File workFolder { scratch.getFolder() };
    std::unique_ptr<SpawnedProcess> application;
    juce::String windowId;
    Layout layout;
};

TEST_F (WineStandaloneTest, FirstStartShowsTheEditorAndQuitStoresTheDefaults)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "defaults"));
    ASSERT_NO_FATAL_FAILURE (quitApplication());

    std::vector<Parameter> stored;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (stored));
    ASSERT_EQ (stored.size(), defaultParameters.size());

    for (size_t i = 0; i < defaultParameters.size(); ++i)
    {
        EXPECT_EQ (stored[i].id, defaultParameters[i].id);
        EXPECT_NEAR (stored[i].value, defaultParameters[i].value, valueTolerance) << defaultParameters[i].id;
    }
}

TEST_F (WineStandaloneTest, ADraggedKnobIsStoredAndComesBackAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before the drag"));

    const auto centre = layout.editorToScreen (colorKnob.getCentre());
    ASSERT_TRUE (display().drag (centre, centre - juce::Point<int> (0, 100), 10));
    ASSERT_NO_FATAL_FAILURE (quitApplication());

    std::vector<Parameter> afterDrag;
    juce::MemoryBlock blob;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (afterDrag, &blob));

    for (const auto& parameter : afterDrag)
    {
        if (parameter.id == "color")
            EXPECT_GT (parameter.value, 1.0 + valueTolerance) << "dragging the COLOR knob up did not raise color";
        else
            EXPECT_NEAR (parameter.value, StateBlobs::find (defaultParameters, parameter.id)->value, valueTolerance) << parameter.id << " moved";
    }

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows (blob, "after the drag"));
    ASSERT_NO_FATAL_FAILURE (quitApplication());

    std::vector<Parameter> afterSecondRun;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (afterSecondRun));
    ASSERT_EQ (afterSecondRun.size(), afterDrag.size());

    for (size_t i = 0; i < afterDrag.size(); ++i)
        EXPECT_NEAR (afterSecondRun[i].value, afterDrag[i].value, valueTolerance) << afterDrag[i].id;
}

TEST_F (WineStandaloneTest, ThePresetDialogStartsInThePublicDocumentsFolder)
{
    const auto documents = prefix.publicDocuments();
    const auto preset = documents.getChildFile ("velmora-probe.xml");
    preset.deleteFile();

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_NO_FATAL_FAILURE (expectEditorShows ({}, "before saving"));

    // Saving under a bare file name, without moving to another folder, puts the file where the
    // dialog started.
    ASSERT_TRUE (display().click (layout.editorToScreen (saveButton.getCentre())));
    const auto dialog = display().waitForWindow ("Save Preset", windowTimeoutMs, [this] { return application->isRunning(); });
    ASSERT_TRUE (dialog.has_value()) << "no \"Save Preset\" dialog appeared";
    ASSERT_TRUE (display().run ({ "xdotool", "windowfocus", "--sync", *dialog, "type", "--delay", "50", preset.getFileName() }).succeeded());
    ASSERT_TRUE (display().run ({ "xdotool", "key", "Return" }).succeeded());

    EXPECT_TRUE (waitFor (fileTimeoutMs, [&] { return preset.existsAsFile(); }))
        << "no preset in " << documents.getFullPathName() << "; it holds: " << documents.findChildFiles (juce::File::findFiles, false).size() << " files";
    ASSERT_NO_FATAL_FAILURE (quitApplication());

    juce::MemoryBlock saved;
    ASSERT_TRUE (preset.loadFileAsData (saved));
    juce::String error;
    const auto parameters = StateBlobs::decode (saved, error);
    ASSERT_TRUE (parameters.has_value()) << "the preset is not the state: " << error;
    EXPECT_EQ (parameters->size(), defaultParameters.size());
}
