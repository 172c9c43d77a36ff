// The fuzzing corpora replayed by the unit tests on every build: every seed and every input kept
// in a regression folder (one that once broke a door, see docs/fuzzing.md) goes through its
// door's properties again, the same functions the libFuzzer harnesses call. The LV2 door needs
// the plug-in's entry point around the framework's wrapper, which only the fuzzing build links:
// its corpus is replayed there by its harness (ctest fuzz_replay.lv2_state).

#include "tests/fuzz/properties/Properties.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
    using Property = std::string (*) (const std::uint8_t*, size_t);

    /** Every file of the door's seed and regression folders through its property; the number read. */
    int replay (const char* door, Property property)
    {
        int count = 0;
        const auto folder = juce::File (VELMORA_FUZZ_CORPUS_DIR).getChildFile (door);

        for (const auto* kind : { "seeds", "regression" })
        {
            auto files = folder.getChildFile (kind).findChildFiles (juce::File::findFiles, false, "*");
            files.sort();

            for (const auto& file : files)
            {
                if (file.getFileName().startsWithChar ('.'))
                    continue;

                juce::MemoryBlock bytes;
                EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
                const auto broken = property (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
                EXPECT_EQ (broken, "") << door << "/" << kind << "/" << file.getFileName();
                ++count;
            }
        }

        return count;
    }
}

TEST (FuzzCorpusReplay, StateDoor)
{
    EXPECT_GT (replay ("state", FuzzProperties::stateDoor), 0);
}

TEST (FuzzCorpusReplay, Vst3ComponentState)
{
    EXPECT_GT (replay ("vst3", FuzzProperties::vst3ComponentState), 0);
}

TEST (FuzzCorpusReplay, MidiSchedule)
{
    EXPECT_GT (replay ("midi", FuzzProperties::midiSchedule), 0);
}

TEST (FuzzCorpusReplay, SettingsDoor)
{
    EXPECT_GT (replay ("settings", FuzzProperties::settingsDoor), 0);
}

TEST (FuzzCorpusReplay, RenderArguments)
{
    EXPECT_GT (replay ("render-args", FuzzProperties::renderArguments), 0);
}
