// The Windows build against the Linux build: the renderer makes the same WAV from the same MIDI
// file, seed and settings, and each build's VST3 plug-in restores the state that the other saved.

#include "tests/e2e/StoredState.h"
#include "tests/wine/WinePrefix.h"
#include "tests/support/ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <cmath>
#include <iostream>
#include <limits>

namespace
{
    constexpr int runTimeoutMs = 240000;

    ToolResult runLinux (const juce::String& program, const juce::StringArray& arguments, const juce::File& scratch)
    {
        juce::StringArray command { program };
        command.addArray (arguments);
        return runTool (command, {}, scratch.getChildFile ("linux.log"), runTimeoutMs);
    }

    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::MemoryBlock contentsOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    /** The blob holds exactly these parameters, with these values as float parameters keep them. */
    void expectValues (const juce::MemoryBlock& blob, const std::map<juce::String, double>& expected)
    {
        juce::String error;
        const auto parameters = StateBlobs::decode (blob, error);
        ASSERT_TRUE (parameters.has_value()) << error;
        ASSERT_EQ (parameters->size(), expected.size());

        for (const auto& p : *parameters)
        {
            ASSERT_EQ (expected.count (p.id), 1u) << p.id;
            EXPECT_NEAR (p.value, expected.at (p.id), 1.0e-6) << p.id;
        }
    }
}

//==============================================================================
/**
    One render made by both builds. The voices' sine comes from each platform's C library, whose
    single-precision sine differs from the other's in the last bit for about one argument in
    seventy-five; the Age stage's recursive single-precision filters (a high-pass at 24.8 Hz, a
    low-pass near half the sample rate) turn such last-bit differences into differences of about
    1e-4 within a second, because every later rounding in them changes too. Renders with notes are
    therefore held to a bound far below hearing; renders without notes, whose noise runs through
    every stage, use no function that differs and must match bit for bit.
*/
struct RenderCase
{
    const char* name;
    bool withNotes;
    juce::StringArray settings;
};

inline void PrintTo (const RenderCase& row, std::ostream* out)
{
    *out << row.name;
}

namespace
{
    /** A standard MIDI file without notes, two seconds long (a volume controller at its end). */
    void writeFileWithoutNotes (const juce::File& file)
    {
        const unsigned char bytes[] {
            'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,    0,    1, 0x01, 0xe0,                 // format 0, one track, 480 ticks a quarter
            'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x8f, 0x00, 0xb0, 7, 100,  0x00, 0xff, 0x2f, 0   // at 1920 ticks: controller 7; end
        };
        file.replaceWithData (bytes, sizeof (bytes));
    }
}

class CrossBuildRenderTest : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P (CrossBuildRenderTest, WindowsRendererWritesTheSameSamplesAsLinux)
{
    auto& prefix = WinePrefix::get();
    ASSERT_TRUE (prefix.isReady()) << prefix.getError();
    const ScratchFolder scratch;
    const auto input = GetParam().withNotes ? juce::File (VELMORA_DEMO_PHRASE) : scratch.getChildFile ("no-notes.mid");
    const auto linuxWav = scratch.getChildFile ("linux.wav");
    const auto windowsWav = scratch.getChildFile ("windows.wav");

    if (! GetParam().withNotes)
        writeFileWithoutNotes (input);

    juce::StringArray common { "--quiet", "--seed", "11" };
    common.addArray (GetParam().settings);

    auto linuxArguments = common;
    linuxArguments.addArray ({ "--out", linuxWav.getFullPathName(), input.getFullPathName() });
    const auto linuxRun = runLinux (VELMORA_LINUX_RENDERER, linuxArguments, scratch.getFolder());
    ASSERT_TRUE (linuxRun.succeeded()) << linuxRun.output;

    auto windowsArguments = common;
    windowsArguments.addArray ({ "--out", WinePrefix::windowsPath (windowsWav), WinePrefix::windowsPath (input) });
    const auto windowsRun = prefix.run (VELMORA_WINDOWS_RENDERER, windowsArguments, runTimeoutMs);
    ASSERT_TRUE (windowsRun.succeeded()) << windowsRun.output;

    const auto linuxReader = openWav (linuxWav);
    const auto windowsReader = openWav (windowsWav);
    ASSERT_NE (linuxReader, nullptr);
    ASSERT_NE (windowsReader, nullptr);
    ASSERT_EQ (windowsReader->lengthInSamples, linuxReader->lengthInSamples);
    ASSERT_EQ (windowsReader->numChannels, linuxReader->numChannels);
    ASSERT_EQ (windowsReader->sampleRate, linuxReader->sampleRate);
    ASSERT_GT (linuxReader->lengthInSamples, 44100);

    const auto length = (int) linuxReader->lengthInSamples;
    const auto channels = (int) linuxReader->numChannels;
    juce::AudioBuffer<float> linuxSamples (channels, length), windowsSamples (channels, length);
    ASSERT_TRUE (linuxReader->read (&linuxSamples, 0, length, 0, true, true));
    ASSERT_TRUE (windowsReader->read (&windowsSamples, 0, length, 0, true, true));

    double largestDifference = 0.0, differenceEnergy = 0.0, signalEnergy = 0.0;
    juce::int64 differing = 0;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto sample = (double) linuxSamples.getSample (c, i);
            const auto difference = std::abs (sample - (double) windowsSamples.getSample (c, i));
            differing += difference > 0.0 ? 1 : 0;
            largestDifference = std::max (largestDifference, difference);
            differenceEnergy += difference * difference;
            signalEnergy += sample * sample;
        }

    const auto ratioDecibels = differing == 0 ? -std::numeric_limits<double>::infinity() : 10.0 * std::log10 (differenceEnergy / signalEnergy);
    std::cout << "[ samples  ] " << GetParam().name << ": " << differing << " of " << (juce::int64) length * channels << " samples differ, by at most "
              << largestDifference << "; the difference is " << ratioDecibels << " dB relative to the signal" << std::endl;
    RecordProperty ("differingSamples", (int) differing);
    EXPECT_GT (signalEnergy, 0.0) << "the render is silent";

    if (GetParam().withNotes)
    {
        EXPECT_LE (largestDifference, 1.0e-3);
        EXPECT_LT (ratioDecibels, -60.0);
    }
    else
    {
        EXPECT_EQ (differing, 0) << "without notes no platform function differs, so every sample must match";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, CrossBuildRenderTest,
    ::testing::Values (
        RenderCase { "no_notes_every_stage", false, { "--set", "age=0.5", "--set", "color=3", "--set", "space=0.4", "--set", "gain=-3" } },
        RenderCase { "no_notes_mono_44k", false, { "--mono", "--rate", "44100", "--set", "age=0.37", "--set", "space=0.7" } },
        RenderCase { "demo_defaults", true, {} },
        RenderCase { "demo_every_stage", true, { "--set", "time=0.3", "--set", "color=4", "--set", "space=0.35", "--set", "age=0.45", "--set", "gain=-3" } }),
    [] (const ::testing::TestParamInfo<RenderCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (CrossBuildStateTest, EachBuildsVst3RestoresTheStateTheOtherSaved)
{
    auto& prefix = WinePrefix::get();
    ASSERT_TRUE (prefix.isReady()) << prefix.getError();
    const ScratchFolder scratch;
    const juce::File linuxBundle (VELMORA_LINUX_VST3);
    const juce::File windowsBundle (VELMORA_WINDOWS_VST3);

    const auto fromLinux = scratch.getChildFile ("from-linux.bin");
    const auto linuxThroughWindows = scratch.getChildFile ("linux-through-windows.bin");
    const auto fromWindows = scratch.getChildFile ("from-windows.bin");
    const auto windowsThroughLinux = scratch.getChildFile ("windows-through-linux.bin");

    // Linux saves, Windows restores and saves again: the same bytes.
    auto run = runLinux (VELMORA_LINUX_STATE_TOOL,
                         { linuxBundle.getFullPathName(), "--set", "gain=-7.5", "--set", "time=0.33", "--set", "color=3.25", "--set", "space=0.4", "--set",
                           "age=0.62", "--save", fromLinux.getFullPathName() },
                         scratch.getFolder());
    ASSERT_TRUE (run.succeeded()) << run.output;
    run = prefix.run (
        VELMORA_WINDOWS_STATE_TOOL,
        { WinePrefix::windowsPath (windowsBundle), "--load", WinePrefix::windowsPath (fromLinux), "--save", WinePrefix::windowsPath (linuxThroughWindows) },
        runTimeoutMs);
    ASSERT_TRUE (run.succeeded()) << run.output;

    EXPECT_EQ (contentsOf (linuxThroughWindows), contentsOf (fromLinux)) << "Linux saved:\n"
                                                                         << contentsOf (fromLinux).toString() << "\nWindows saved back:\n"
                                                                         << contentsOf (linuxThroughWindows).toString();
    expectValues (contentsOf (fromLinux), { { "age", 0.62 }, { "color", 3.25 }, { "gain", -7.5 }, { "space", 0.4 }, { "time", 0.33 } });

    // Windows saves, Linux restores and saves again.
    run = prefix.run (VELMORA_WINDOWS_STATE_TOOL,
                      { WinePrefix::windowsPath (windowsBundle), "--set", "gain=4", "--set", "time=0.71", "--set", "color=12", "--set", "space=0.05", "--set",
                        "age=0.2", "--save", WinePrefix::windowsPath (fromWindows) },
                      runTimeoutMs);
    ASSERT_TRUE (run.succeeded()) << run.output;
    run = runLinux (VELMORA_LINUX_STATE_TOOL,
                    { linuxBundle.getFullPathName(), "--load", fromWindows.getFullPathName(), "--save", windowsThroughLinux.getFullPathName() },
                    scratch.getFolder());
    ASSERT_TRUE (run.succeeded()) << run.output;

    EXPECT_EQ (contentsOf (windowsThroughLinux), contentsOf (fromWindows)) << "Windows saved:\n"
                                                                           << contentsOf (fromWindows).toString() << "\nLinux saved back:\n"
                                                                           << contentsOf (windowsThroughLinux).toString();
    expectValues (contentsOf (fromWindows), { { "age", 0.2 }, { "color", 12.0 }, { "gain", 4.0 }, { "space", 0.05 }, { "time", 0.71 } });
}
