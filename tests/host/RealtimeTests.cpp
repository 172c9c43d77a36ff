#include "tests/support/AllocationRecorder.h"
#include "tests/host/HostedPlugin.h"

#include <thread>

namespace
{
    /** What the audio thread saw while the plug-in played under random automation. */
    struct AudioThreadReport
    {
        std::size_t pluginAllocations = 0, hostAllocations = 0, threadStorageAllocations = 0;
        juce::StringArray pluginAllocationSites;
        int firstBadBlock = -1;
        float loudest = 0.0f;
    };

    /** Which notes to play: a few at a time, or more than the eight voices. */
    enum class Notes
    {
        withinTheVoices,
        beyondTheVoices
    };

    /**
        Plays on a thread of its own, as a host's audio thread: before each block every parameter
        gets a random value, as when a host plays back automation, and notes start and stop.
        Allocations on that thread around the parameter changes and processBlock are sorted by
        the code that asked for them: this program's own copy of the framework is the host layer;
        the runtime sets up the plug-in's thread-local storage on a thread's first use of it, once
        per thread (the dynamic loader on Linux, the compiler's emulated thread-local storage on
        Windows); everything else is the plug-in.
    */
    AudioThreadReport playWithRandomAutomation (juce::AudioPluginInstance& plugin, Notes notes, int blockSize, int numBlocks)
    {
        const auto parameters = processorParameters (plugin);
        const auto hostBinary = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
        AudioThreadReport report;

        std::thread audioThread (
            [&]
            {
                juce::Random random (20240611);
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (256);
                std::array<int, 4> heldNotes {};
                heldNotes.fill (-1);

                for (int block = 0; block < numBlocks; ++block)
                {
                    midi.clear();
                    const auto position = random.nextInt (blockSize);

                    if (notes == Notes::withinTheVoices && block % 24 == 0)
                    {
                        // At most four notes held and, with releases of at most 0.38 s, three fading:
                        // never more than the eight voices.
                        auto& slot = heldNotes[(size_t) (block / 24) % heldNotes.size()];

                        if (slot >= 0)
                            midi.addEvent (juce::MidiMessage::noteOff (1, slot), position);

                        slot = 36 + (block / 24) % 60;
                        midi.addEvent (juce::MidiMessage::noteOn (1, slot, 0.8f), position);
                    }
                    else if (notes == Notes::beyondTheVoices)
                    {
                        if (block % 6 == 0)
                            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (60), 0.2f + 0.8f * random.nextFloat()), position);
                        else if (block % 6 == 3)
                            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (60)), position);
                    }

                    AllocationRecorder recorder;

                    for (auto* parameter : parameters)
                        parameter->setValue (random.nextFloat());

                    plugin.processBlock (buffer, midi);
                    recorder.stop();

                    if (recorder.count() > 0)
                    {
                        const auto fromHost = recorder.countFromBinary (hostBinary);
                        const auto settingUpThreadStorage = recorder.countThreadStorageSetUp();
                        report.hostAllocations += fromHost;
                        report.threadStorageAllocations += settingUpThreadStorage;
                        report.pluginAllocations += recorder.count() - fromHost - settingUpThreadStorage;

                        for (const auto& site : recorder.describeEach())
                            if (! site.binary.equalsIgnoreCase (hostBinary) && ! site.setsUpThreadStorage)
                                report.pluginAllocationSites.addIfNotAlreadyThere (site.toString());
                    }

                    if (! allFinite (buffer) && report.firstBadBlock < 0)
                        report.firstBadBlock = block;

                    const auto level = buffer.getMagnitude (0, blockSize);
                    report.loudest = juce::jmax (report.loudest, std::isfinite (level) ? level : 0.0f);
                }
            });

        audioThread.join();
        return report;
    }
}

/** The plug-in on a host's audio thread: automated, playing, and never allocating. */
class RealtimeTest : public HostedPluginTest
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr int numBlocks = 2000;   // about ten seconds

    // Eight voices at -12 dB under +12 dB of output gain reach 8 at most; the space stage's echo
    // and reverb may double that, but nothing gets near it unless something runs away.
    static constexpr float loudestBound = 16.0f;

    static void expectFiniteBoundedAndAllocationFree (const AudioThreadReport& report)
    {
        EXPECT_EQ (report.firstBadBlock, -1) << "NaN or infinity from this block on";
        EXPECT_GT (report.loudest, 0.0f);
        EXPECT_LT (report.loudest, loudestBound);

        if (AllocationRecorder::isAvailable())
        {
            EXPECT_EQ (report.pluginAllocations, 0u) << report.pluginAllocationSites.joinIntoString ("\n");
        }
    }

    AudioThreadReport play (Notes notes)
    {
        auto plugin = load (sampleRate, blockSize);

        if (plugin == nullptr)
            return {};

        plugin->prepareToPlay (sampleRate, blockSize);
        auto report = playWithRandomAutomation (*plugin, notes, blockSize, numBlocks);
        RecordProperty ("loudest", juce::String (report.loudest).toStdString());
        RecordProperty ("hostLayerAllocations", (int) report.hostAllocations);
        RecordProperty ("threadStorageAllocations", (int) report.threadStorageAllocations);
        return report;
    }
};

TEST_P (RealtimeTest, AllocationsInsideThePluginAreCounted)
{
    if (! AllocationRecorder::isAvailable())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    // Saving the state allocates inside the plug-in; seeing it shows that a zero below means something.
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock state;
    AllocationRecorder recorder;
    plugin->getStateInformation (state);
    recorder.stop();

    EXPECT_GT (recorder.countFromBinary (format.binary().getFileName()), 0u) << recorder.describe();
}

TEST_P (RealtimeTest, RandomAutomationWhilePlayingStaysFiniteBoundedAndAllocationFree)
{
    expectFiniteBoundedAndAllocationFree (play (Notes::withinTheVoices));
}

TEST_P (RealtimeTest, StealingVoicesUnderAutomationStaysFiniteBoundedAndAllocationFree)
{
    expectFiniteBoundedAndAllocationFree (play (Notes::beyondTheVoices));
}

INSTANTIATE_TEST_SUITE_P (Formats, RealtimeTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);
