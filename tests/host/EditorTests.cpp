#include "tests/host/HostedPlugin.h"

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

INSTANTIATE_TEST_SUITE_P (Formats, PluginEditorTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);
