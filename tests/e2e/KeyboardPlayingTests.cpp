// The real standalone application played from the computer keyboard, as someone without a MIDI
// keyboard or a sound card would: a private virtual X server, a private JACK server on its dummy
// back end chosen in the application's settings, key presses typed into the window with xdotool,
// and a recording client on the same JACK server that hears what the application plays.

#include "tests/e2e/JackAudio.h"
#include "tests/e2e/StandaloneAppTest.h"
#include "tests/support/Rendering.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::File applicationIcon (VELMORA_WINDOW_ICON);

    // Generous limits: they only keep a broken run from hanging.
    constexpr int portTimeoutMs = 30000;
    constexpr double maximumRecordingSeconds = 120.0;

    // The voice at the default Time: -12 dB, a 5 ms attack and 30 ms decay to a sustain of 0.02,
    // a 53 ms release, and a 50 ms glide between notes. A note is steady 100 ms after the sound
    // starts, however long the way from the key to the sound took.
    constexpr double voiceGain = 0.25118864;
    constexpr double sustainLevel = 0.02;
    constexpr double steadyAfterOnsetSeconds = 0.1;

    // A note has ended well within 400 ms of its key's release: silence is checked over the
    // last 200 ms of a 600 ms wait.
    constexpr double quietEndSeconds = 0.2;

    // Below the quietest note by far; the silent output holds exact zeros.
    constexpr float silence = 1.0e-4f;

    /** Equal temperament with A4 (MIDI note 69) at 440 Hz. */
    double noteFrequency (int note)
    {
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    /**
        The frequency of a steady tone: the median of the zero-crossing frequencies of its
        successive 2048-sample pieces. The JACK server runs without real-time priority here, so
        on a busy machine a block may now and then be lost or repeated; that spoils the pieces it
        falls in, not the median.
    */
    double steadyFrequency (const std::vector<float>& samples, double sampleRate)
    {
        constexpr int piece = 2048;
        std::vector<double> estimates;

        for (size_t start = 0; start + piece <= samples.size(); start += piece)
            estimates.push_back (zeroCrossingFrequency (samples.data() + start, piece, sampleRate));

        if (estimates.empty())
            return 0.0;

        std::nth_element (estimates.begin(), estimates.begin() + (std::ptrdiff_t) estimates.size() / 2, estimates.end());
        return estimates[estimates.size() / 2];
    }

    float peakOf (const std::vector<float>& samples)
    {
        float peak = 0.0f;

        for (auto s : samples)
            peak = std::max (peak, std::abs (s));

        return peak;
    }
}

/**
    The standalone's test setting (a virtual X server and a fresh home folder) with one JACK server
    per test, which the settings file chooses as the audio device; the application started on
    them, a recorder connected to its outputs, and its window given the keyboard focus.
*/
class KeyboardPlayingTest : public StandaloneAppTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (StandaloneAppTest::SetUp());

        jack = std::make_unique<JackServer> (workFolder);
        ASSERT_TRUE (jack->isReady()) << jack->getError();

        ASSERT_TRUE (chooseJackInSettings());
        auto options = applicationOptions();
        options.environment.set ("JACK_DEFAULT_SERVER", jack->getName());
        ASSERT_NO_FATAL_FAILURE (startApplication (options));

        recorder = std::make_unique<JackRecorder> (jack->getName(), maximumRecordingSeconds);
        ASSERT_TRUE (recorder->isReady()) << recorder->getError();
        ASSERT_TRUE (recorder->connect ({ "Velmora:out_1", "Velmora:out_2" }, portTimeoutMs)) << recorder->getError() << ". The application's output:\n"
                                                                                              << application->readOutput();

        ASSERT_NO_FATAL_FAILURE (focus (windowId));
    }

    void TearDown() override
    {
        if (recorder != nullptr)
            std::cout << "[ jack     ] " << recorder->getXruns() << " late cycles while recording" << std::endl;

        if (application != nullptr && application->isRunning())
        {
            application->sendSignal (SIGINT);
            EXPECT_TRUE (application->waitForExit (quitTimeoutMs).has_value());
        }

        recorder.reset();
        StandaloneAppTest::TearDown();
        jack.reset();
    }

    /** The settings that the device dialog would store for JACK's system ports. */
    bool chooseJackInSettings()
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "");

        juce::PropertiesFile::Options options;
        options.applicationName = "Velmora";
        juce::PropertiesFile settings (StoredState::settingsFileIn (home), options);
        settings.setValue ("audioSetup", &setup);
        return StoredState::settingsFileIn (home).getParentDirectory().createDirectory() && settings.save();
    }

    /** Gives a window the keyboard focus, as a click on it would under a window manager. */
    void focus (const juce::String& window) { ASSERT_TRUE (display->run ({ "xdotool", "windowfocus", "--sync", window }).succeeded()); }

    /** Sends a key event (keydown, keyup or key) to the window that has the focus, and returns
        the recording's position just before it: nothing it causes can come earlier. */
    int type (const char* action, const juce::String& key)
    {
        const auto before = recorder->getPosition();
        const auto result = display->run ({ "xdotool", action, key });
        EXPECT_TRUE (result.succeeded()) << result.output;
        return before;
    }

    /** Waits while the recording goes on, and returns its position afterwards. */
    int wait (int milliseconds)
    {
        juce::Thread::sleep (milliseconds);
        return recorder->getPosition();
    }

    int frames (double seconds) const { return (int) std::lround (seconds * recorder->getSampleRate()); }

    /** The left channel between two recording positions. */
    std::vector<float> recorded (int start, int end) const
    {
        EXPECT_LT (start, end) << "nothing was recorded between these moments";
        return recorder->read (0, start, end - start);
    }

    double frequencyBetween (int start, int end) const { return steadyFrequency (recorded (start, end), recorder->getSampleRate()); }

    /** Where the sound starts after `from`: the first sample above a hundredth of full scale. */
    int onsetAfter (int from, int to) const
    {
        const auto samples = recorded (from, to);
        const auto loud = std::find_if (samples.begin(), samples.end(), [] (float s) { return std::abs (s) > 0.01f; });
        EXPECT_NE (loud, samples.end()) << "no note started";
        return from + (int) (loud - samples.begin());
    }

    /** Holds a note key for a while and returns the frequency of its steady part: from the end
        of the attack, decay and glide (35 and 50 ms) to the key's release. */
    double playAndMeasure (char key, int holdMs)
    {
        const auto pressed = type ("keydown", juce::String::charToString (key));
        const auto held = wait (holdMs);
        type ("keyup", juce::String::charToString (key));
        wait (200);
        return frequencyBetween (onsetAfter (pressed, held) + frames (steadyAfterOnsetSeconds), held);
    }

    std::unique_ptr<JackServer> jack;
    std::unique_ptr<JackRecorder> recorder;
};

TEST_F (KeyboardPlayingTest, TheAFourKeyPlays440HzWhileHeldWithoutRepeatingAndStopsOnRelease)
{
    const auto start = recorder->getPosition();
    const auto beforeKey = wait (300);
    EXPECT_LT (peakOf (recorded (start, beforeKey)), silence) << "sound before any key was pressed";

    // Held for 1.5 s, long past the X server's auto-repeat delay (660 ms): the window receives a
    // stream of repeated key events, and none of them may start the note again.
    const auto pressed = type ("keydown", "h");
    const auto held = wait (1500);
    type ("keyup", "h");
    const auto end = wait (600);

    // The attack peaks at the voice's full level (the sine's nearest crest may fall a little short of it).
    const auto attackPeak = peakOf (recorded (pressed, held));
    EXPECT_GT (attackPeak, 0.8 * voiceGain) << "the key started no note at full level";
    EXPECT_LT (attackPeak, 1.02 * voiceGain);

    const auto onset = onsetAfter (pressed, held);
    const auto frequency = frequencyBetween (onset + frames (steadyAfterOnsetSeconds), held);
    EXPECT_NEAR (frequency, noteFrequency (69), 0.001 * noteFrequency (69));
    std::cout << "[ pitch    ] H: " << frequency << " Hz" << std::endl;

    // Held, the note stays at its sustain level; a repeated note-on would rise to full level again.
    const auto sustained = peakOf (recorded (onset + frames (steadyAfterOnsetSeconds), held));
    EXPECT_NEAR (sustained, voiceGain * sustainLevel, 0.2 * voiceGain * sustainLevel) << "the held note did not hold still";

    EXPECT_LT (peakOf (recorded (end - frames (quietEndSeconds), end)), silence) << "still sounding after the release";
}

TEST_F (KeyboardPlayingTest, TheOctaveKeysMoveThePitchAnOctave)
{
    // The octave keys act in turn on one running application, so each row starts where the last one left off.
    struct Row
    {
        const char* name;
        const char* octaveKeys;
        char key;
        int note;
    };
    const Row rows[] = {
        { "A at first: C4", "", 'a', 60 },
        { "X, then H: A5", "x", 'h', 81 },
        { "Z twice, then H: A3", "zz", 'h', 57 },
        { "X, then K: C5", "x", 'k', 72 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto quietFrom = recorder->getPosition();

        for (const char* k = row.octaveKeys; *k != 0; ++k)
            type ("key", juce::String::charToString (*k));

        const auto beforeNote = wait (200);
        EXPECT_LT (peakOf (recorded (quietFrom, beforeNote)), silence) << "an octave key sounded";

        const auto frequency = playAndMeasure (row.key, 800);
        EXPECT_NEAR (frequency, noteFrequency (row.note), 0.001 * noteFrequency (row.note));
        std::cout << "[ pitch    ] " << row.name << ": " << frequency << " Hz" << std::endl;
    }
}

TEST_F (KeyboardPlayingTest, FocusLossReleasesHeldNotes)
{
    SpawnedProcess::Options otherOptions;
    otherOptions.arguments = { "xmessage", "-geometry", "+0+0", "another window" };
    otherOptions.environment.set ("DISPLAY", display->getName());
    otherOptions.outputFile = workFolder.getChildFile ("xmessage.log");
    SpawnedProcess other (otherOptions);
    ASSERT_TRUE (other.isStarted()) << other.getError();
    const auto otherWindow = display->waitForWindow ("xmessage", windowTimeoutMs, [&] { return other.isRunning(); });
    ASSERT_TRUE (otherWindow.has_value());
    ASSERT_NO_FATAL_FAILURE (focus (windowId));

    const auto pressed = type ("keydown", "h");
    const auto sounding = wait (400);
    onsetAfter (pressed, sounding);

    // The key stays down while the focus goes to the other window: the note ends all the same.
    ASSERT_NO_FATAL_FAILURE (focus (*otherWindow));
    const auto away = wait (600);
    EXPECT_LT (peakOf (recorded (away - frames (quietEndSeconds), away)), silence) << "the held note outlived the focus";
    type ("keyup", "h");

    // Back in the window, the next key plays its own note alone: the H that went up elsewhere
    // does not come back.
    ASSERT_NO_FATAL_FAILURE (focus (windowId));
    EXPECT_NEAR (playAndMeasure ('a', 800), noteFrequency (60), 0.001 * noteFrequency (60));
}

TEST_F (KeyboardPlayingTest, NoteKeysPlayWhileAKnobHasTheFocusAndNeverTurnIt)
{
    // Tab gives the COLOR knob the focus, and Up turns it one step: neither sounds.
    const auto quietFrom = recorder->getPosition();
    type ("key", "Tab");
    type ("key", "Up");
    const auto afterKnobKeys = wait (400);
    EXPECT_LT (peakOf (recorded (quietFrom, afterKnobKeys)), silence) << "Tab or an arrow key sounded";

    // The note keys still play with the knob focused, in both octaves.
    EXPECT_NEAR (playAndMeasure ('h', 800), noteFrequency (69), 0.001 * noteFrequency (69));
    type ("key", "x");
    EXPECT_NEAR (playAndMeasure ('a', 800), noteFrequency (72), 0.001 * noteFrequency (72));

    // Only the arrow moved the knob.
    ASSERT_NO_FATAL_FAILURE (quitApplication (QuitMethod::interrupt));
    std::vector<Parameter> stored;
    ASSERT_NO_FATAL_FAILURE (readStoredParameters (stored));

    for (const auto& expected : defaultParameters)
    {
        SCOPED_TRACE (expected.id);
        const auto* value = find (stored, expected.id);
        ASSERT_NE (value, nullptr) << listed (stored);
        EXPECT_NEAR (value->value, expected.id == "color" ? 1.01 : expected.value, valueTolerance);
    }
}

TEST_F (KeyboardPlayingTest, TheWindowCarriesTheApplicationIcon)
{
    // _NET_WM_ICON: width, height, then one ARGB value per pixel, row by row (4 bytes each, more
    // than xprop shows unless told).
    const auto property = display->run ({ "xprop", "-id", windowId, "-len", "1000000", "-notype", "32c", "_NET_WM_ICON" });
    ASSERT_TRUE (property.succeeded()) << property.output;
    auto values = juce::StringArray::fromTokens (property.output.fromFirstOccurrenceOf ("=", false, false), ", \n", {});
    values.removeEmptyStrings();

    const auto expected = juce::ImageFileFormat::loadFrom (applicationIcon);
    ASSERT_TRUE (expected.isValid()) << applicationIcon.getFullPathName();
    ASSERT_GE (values.size(), 2) << property.output.substring (0, 200);
    ASSERT_EQ (values[0].getIntValue(), expected.getWidth());
    ASSERT_EQ (values[1].getIntValue(), expected.getHeight());
    ASSERT_EQ (values.size(), 2 + expected.getWidth() * expected.getHeight());

    int largest = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
    {
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto shown = juce::Colour ((juce::uint32) values[2 + y * expected.getWidth() + x].getLargeIntValue());
            const auto want = expected.getPixelAt (x, y);

            // Transparent pixels may carry any colour.
            if (want.getAlpha() == 0 && shown.getAlpha() == 0)
                continue;

            largest = std::max ({ largest, std::abs (shown.getAlpha() - want.getAlpha()), std::abs (shown.getRed() - want.getRed()),
                                  std::abs (shown.getGreen() - want.getGreen()), std::abs (shown.getBlue() - want.getBlue()) });
        }
    }

    EXPECT_LE (largest, 2) << "the window's icon is not the application icon";
}
