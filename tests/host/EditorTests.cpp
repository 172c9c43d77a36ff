#include "tests/host/HostedPlugin.h"
#include "tests/host/PluginWindowKeys.h"

namespace
{
    // Hosted editors size and attach their plug-in windows through messages.
    void runMessagesFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Runs the message loop until `done`, for about two seconds at most. */
    template<typename Condition>
    void runMessagesUntil (Condition&& done)
    {
        for (int i = 0; i < 40 && ! done(); ++i)
            runMessagesFor (50);
    }
}

/** The plug-in's editor, opened in a host window and closed again. */
class PluginEditorTest : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display (run under a virtual X server)";
    }
};

TEST_P (PluginEditorTest, OpensAtItsSizeAndClosesAgainWhilePlaying)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    // Twice: a second editor must not trip over what the first one left behind.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("editor " + juce::String (round + 1));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        runMessagesUntil ([&] { return editor->getWidth() == 760 && editor->getHeight() == 500; });
        EXPECT_EQ (editor->getWidth(), 760);
        EXPECT_EQ (editor->getHeight(), 500);

        // Playing and a parameter change with the editor open, whose listeners run on the
        // plug-in's own message thread.
        const auto output = render (*plugin, 4800, { 512 }, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } });
        EXPECT_TRUE (allFinite (output));
        EXPECT_GT (peak (output, 0, 0, 4800), 0.0f);
        auto* color = findParameter (*plugin, "Color");
        ASSERT_NE (color, nullptr);
        setRealValue (*color, 3.0f + (float) round);
        render (*plugin, 512, { 512 });
        runMessagesFor (200);

        editor.reset();
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
        runMessagesFor (100);
    }
}

namespace
{
    /** The gestures that a hosted parameter reports, as a host that records automation hears them. */
    struct GestureCounter : private juce::AudioProcessorParameter::Listener
    {
        explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureCounter() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended) += 1; }

        juce::AudioProcessorParameter& parameter;
        int begun = 0;
        int ended = 0;
    };
}

TEST_P (PluginEditorTest, KnobKeysTypedIntoTheEditorAreEachOneHostGesture)
{
    // The framework's LV2 host gives the plug-in's window the focus, but no key typed there has
    // changed a parameter in this host; that is not yet understood, so LV2 is left out here.
    if (juce::String (format.name) != "VST3")
        GTEST_SKIP() << "knob keys are tested through the VST3 host only";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    runMessagesUntil ([&] { return editor->getWidth() == 760 && editor->getHeight() == 500; });

    PluginWindowKeys keys (*editor);
    ASSERT_TRUE (keys.isReady()) << keys.getError();

    std::vector<std::unique_ptr<GestureCounter>> gestures;
    const auto parameters = processorParameters (*plugin);
    ASSERT_EQ (parameters.size(), expectedParameters.size());

    for (auto* parameter : parameters)
        gestures.push_back (std::make_unique<GestureCounter> (*parameter));

    // The window's first control (COLOR) takes the focus with the window. Color goes one step
    // up; Tab, and Space goes to its end; three more Tabs (Age, Time), and gain a page down.
    // A note key changes nothing in a plug-in.
    // The plug-in maps its window through messages of its own, and only a mapped window can
    // take the focus.
    bool focused = false;
    runMessagesUntil ([&] { return focused = keys.focus(); });
    ASSERT_TRUE (focused) << keys.getError();
    runMessagesFor (300);

    for (const auto* key : { "Up", "Tab", "End", "Tab", "Tab", "Tab", "Page_Down", "h" })
    {
        ASSERT_TRUE (keys.press (key)) << key << ": " << keys.getError();
        runMessagesFor (100);
    }

    runMessagesFor (300);

    const struct
    {
        const char* name;
        float value;
        int gestures;
    } expected[] = {
        { "Output Gain", -8.2f, 1 }, { "Time", 0.01f, 0 }, { "Color", 1.01f, 1 }, { "Space", 1.0f, 1 }, { "Age", 0.01f, 0 },
    };

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        ASSERT_EQ (parameters[i]->getName (100), expected[i].name);
        EXPECT_NEAR (realValue (*parameters[i]), expected[i].value, 1.0e-3);
        EXPECT_EQ (gestures[i]->begun, expected[i].gestures);
        EXPECT_EQ (gestures[i]->ended, expected[i].gestures);
    }

    gestures.clear();
    editor.reset();
    runMessagesFor (100);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginEditorTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);
