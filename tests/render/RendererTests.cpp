/*
 * Checks that a processor set up from a state, parameter overrides and a seed renders the right
 * audio, and that the render loop cuts a MIDI schedule into blocks without losing, moving or
 * repeating events. The audio tests go through renderAll, which prepares the processor, runs the
 * loop and lets the sink join the blocks into one buffer to compare. The event tests put a
 * recording processor in the synth's place and compare what processBlock received with the
 * schedule. The MIDI files are built in memory with ticks 50 samples long, so expected positions
 * can be worked out by hand.
 */
#include "tests/render/RenderFixtures.h"
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StateBlobs.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/Renderer.h"

#include <gtest/gtest.h>

namespace
{
    // Reads the bytes as a MIDI file and places its events at the given sample rate. A failed read
    // marks the test as failed, but EXPECT does not leave the function, so an empty schedule is
    // returned instead of asking a failed result for its value.
    MidiSchedule scheduleOf (const juce::MemoryBlock& midiBytes, double sampleRate)
    {
        // The stream refers to midiBytes without copying them (false), which is enough because the
        // caller's block outlives the read.
        juce::MemoryInputStream stream (midiBytes, false);
        auto result = MidiSchedule::read (stream, sampleRate);
        EXPECT_TRUE (result.hasValue());
        return result.hasValue() ? result.value() : MidiSchedule();
    }

    /** Renders the whole of totalSamples into one buffer. */
    juce::AudioBuffer<float> renderAll (VelmoraAudioProcessor& processor, const Renderer::Settings& settings, const MidiSchedule& schedule, int totalSamples)
    {
        // JUCE leaves the new samples undefined. The position check at the end therefore also
        // shows that no stretch of the result was left unwritten.
        juce::AudioBuffer<float> result (settings.numChannels, totalSamples);
        int position = 0;

        // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that
        // return void.
        EXPECT_TRUE (Renderer::prepare (processor, settings));
        Renderer::run (processor, settings, schedule, totalSamples,
                       [&] (const juce::AudioBuffer<float>& block, int numSamples)
                       {
                           EXPECT_EQ (block.getNumChannels(), settings.numChannels);

                           for (int c = 0; c < settings.numChannels; ++c)
                               result.copyFrom (c, position, block, c, 0, numSamples);

                           position += numSamples;
                           // True asks for the next block; false would end the run early.
                           return true;
                       });

        EXPECT_EQ (position, totalSamples);
        return result;
    }

    // Looks for any value other than exact zero, without a threshold, so even one faint early
    // sample counts as the start. A silent channel gives -1, which fails every lower bound of 0 or
    // more.
    int firstNonZeroSample (const juce::AudioBuffer<float>& buffer, int channel)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (channel, i) != 0.0f)
                return i;

        return -1;
    }

    juce::MemoryBlock stateWith (float gain, float time)
    {
        return StateBlobs::withParameters ({ { "gain", gain }, { "time", time } });
    }
}

// Of the two grid rows one rounds down and one up, so plain truncation would pass 0.123 but turn
// 0.456 into 0.45 and fail. The value 1.0e300 does not fit a float, so it has to be limited while
// it is still a double.
TEST (ProcessorSetup, OverridesAreClampedSnappedAndTheLastOneWins)
{
    const struct
    {
        const char* name;
        std::vector<ParameterOverride> overrides;
        const char* id;
        float expected;
    } rows[] = {
        { "above the range", { { "gain", 99.0 } }, "gain", 12.0f },           { "below the range", { { "gain", -200.0 } }, "gain", -70.0f },
        { "beyond float's range", { { "age", 1.0e300 } }, "age", 1.0f },      { "between grid steps", { { "time", 0.123 } }, "time", 0.12f },
        { "rounded up to the grid", { { "space", 0.456 } }, "space", 0.46f }, { "repeated", { { "color", 5.0 }, { "color", 2.5 } }, "color", 2.5f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new processor for each row keeps one row's values out of the next.
        VelmoraAudioProcessor processor;
        ASSERT_FALSE (ProcessorSetup::apply (processor, {}, row.overrides, {}).has_value());
        // The tolerance absorbs float rounding yet still catches a missed snap: 0.123 is 0.003
        // away from 0.12.
        EXPECT_NEAR (parameterValue (processor, row.id), row.expected, 1.0e-5f);
    }
}

// Gain is in both the state (-6) and the overrides (3), time in the state alone (0.5). Gain 3
// shows that the override came last, time 0.5 that the state was not dropped.
TEST (ProcessorSetup, OverridesApplyAfterTheState)
{
    const ScratchFolder scratch;
    VelmoraAudioProcessor processor;
    const auto error = ProcessorSetup::apply (processor, scratch.write ("start.state", stateWith (-6.0f, 0.5f)), { { "gain", 3.0 } }, {});

    ASSERT_FALSE (error.has_value());
    EXPECT_FLOAT_EQ (parameterValue (processor, "gain"), 3.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, "time"), 0.5f);

    // The listeners took both: it sounds like a processor with these two values set directly.
    VelmoraAudioProcessor reference;
    setParameter (reference, "gain", 3.0f);
    setParameter (reference, "time", 0.5f);
    // The note lasts 480 * 50 = 24000 samples, so a render of 48000 covers its release as well.
    const auto schedule = scheduleOf (midiFileBytes (0, 480, { { noteOnAt (0, 69), noteOffAt (480, 69) } }), 48000.0);
    const auto expected = renderAll (reference, { 48000.0, 512, 1 }, schedule, 48000);
    const auto actual = renderAll (processor, { 48000.0, 512, 1 }, schedule, 48000);
    // Two silent renders would also match sample for sample, so the reference must first be shown
    // to sound.
    ASSERT_GT (expected.getMagnitude (0, 0, 48000), 0.01f);

    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ (actual.getSample (0, i), expected.getSample (0, i)) << i;
}

TEST (ProcessorSetup, RefusedStateOrUnknownParameterIsAnError)
{
    const ScratchFolder scratch;
    VelmoraAudioProcessor processor;
    // Set beforehand so that the last check can show that neither refused call moved the gain.
    setParameter (processor, "gain", -3.0f);

    // The first four characters are the ones JUCE's copyXmlToBinary puts in front of its data, so
    // the refusal has to come from what follows them. The length 11 leaves out the literal's
    // terminating null.
    const auto badState = ProcessorSetup::apply (processor, scratch.write ("garbage.state", juce::MemoryBlock ("VC2!garbage", 11)), {}, {});
    ASSERT_TRUE (badState.has_value());
    EXPECT_EQ (badState->code, ExitCode::badState);

    // No state is passed this time, which leaves the unknown id as the only cause for an error.
    const auto unknown = ProcessorSetup::apply (processor, {}, { { "volume", 1.0 } }, {});
    ASSERT_TRUE (unknown.has_value());
    EXPECT_EQ (unknown->code, ExitCode::unknownParameter);

    EXPECT_FLOAT_EQ (parameterValue (processor, "gain"), -3.0f);
}

TEST (ProcessorSetup, TheSeedMakesTheAgeNoiseRepeatable)
{
    // Age above its minimum adds noise; with no notes the output is that noise alone.
    const auto noise = [] (juce::int64 seed)
    {
        VelmoraAudioProcessor processor;
        EXPECT_FALSE (ProcessorSetup::apply (processor, {}, { { "age", 0.5 } }, seed).has_value());
        return renderAll (processor, { 48000.0, 256, 1 }, {}, 2048);
    };

    // The two renders with seed 7 come from separate processors, so their match rests on the seed
    // and not on anything left over from an earlier render.
    const auto first = noise (7), again = noise (7), other = noise (8);
    EXPECT_GT (rms (first, 0, 0, 2048), 0.0);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (first.getSample (0, i), again.getSample (0, i)) << i;

    // Different seeds can agree on a sample by chance, so the differences are counted and about
    // half of the 2048 samples is enough.
    int differing = 0;

    for (int i = 0; i < 2048; ++i)
        differing += first.getSample (0, i) != other.getSample (0, i) ? 1 : 0;

    EXPECT_GT (differing, 1000);
}

TEST (Renderer, NotesStartAtTheirSampleWhateverTheBlockSize)
{
    // One tick is 50 samples at 48000 Hz, 120 bpm and 480 ticks per quarter.
    const struct
    {
        int blockSize;
        int tick;
        int channels;
    } rows[] = {
        { 512, 20, 2 },                                 // sample 1000, 488 into the second block
        { 512, 0, 2 },    { 1, 3, 1 }, { 64, 64, 2 },   // exactly on a block boundary (3200 = 50 blocks)
        { 100, 1, 1 },                                  // 50, the middle of the first block
        { 8192, 100, 2 },                               // 5000, inside one big block
        { 441, 9, 1 },                                  // 450, 9 samples into the second block
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.blockSize) + " samples a block, tick " + juce::String (row.tick));
        // The note is held for 40 ticks, or 2000 samples, well past the 240 samples measured
        // below.
        const auto schedule = scheduleOf (midiFileBytes (0, 480, { { noteOnAt (row.tick, 69), noteOffAt (row.tick + 40, 69) } }), 48000.0);
        const auto onset = row.tick * 50;

        VelmoraAudioProcessor processor;
        const auto output = renderAll (processor, { 48000.0, row.blockSize, row.channels }, schedule, onset + 4800);
        // The sink in renderAll checks the buffers' channel count; this checks that the processor
        // itself took on the layout.
        EXPECT_EQ (processor.getTotalNumOutputChannels(), row.channels);

        for (int c = 0; c < row.channels; ++c)
        {
            // The sine starts at phase 0, so the very first sample may be all but silent.
            const auto first = firstNonZeroSample (output, c);
            // The lower bound catches events moved to the start of their block: tick 20 with
            // blocks of 512 would then sound at 512 instead of 1000.
            EXPECT_GE (first, onset);
            EXPECT_LE (first, onset + 1);
            // 240 samples are 5 ms. At the usual 440 Hz for note 69 a period is about 109 samples,
            // so the window holds two full periods and their peaks.
            EXPECT_GT (output.getMagnitude (c, onset, 240), 0.1f);   // the attack's peak is 0.25
        }
    }
}

TEST (Renderer, RendersExactlyTheRequestedLengthAndStopsWhenTheSinkDoes)
{
    VelmoraAudioProcessor processor;
    const Renderer::Settings settings { 44100.0, 512, 2 };
    ASSERT_TRUE (Renderer::prepare (processor, settings));

    // 1300 samples make two full blocks and a last one of 1300 - 1024 = 276, which is shortened
    // and not padded.
    std::vector<int> blockLengths;
    const auto finished = Renderer::run (processor, settings, {}, 1300,
                                         [&] (const juce::AudioBuffer<float>&, int numSamples)
                                         {
                                             blockLengths.push_back (numSamples);
                                             return true;
                                         });
    EXPECT_TRUE (finished);
    EXPECT_EQ (blockLengths, (std::vector<int> { 512, 512, 276 }));

    // The sink agrees to the first call and refuses the second. 100000 samples would take 196
    // blocks of 512, so a count of 2 shows that the loop ended right at the refusal.
    int calls = 0;
    const auto stopped = Renderer::run (processor, settings, {}, 100000, [&] (const juce::AudioBuffer<float>&, int) { return ++calls < 2; });
    EXPECT_FALSE (stopped);
    EXPECT_EQ (calls, 2);
}

namespace
{
    /** Records every processBlock call: its length and the events it was handed, at their
        absolute sample. Renders silence. */
    class RecordingProcessor : public juce::AudioProcessor
    {
    public:
        // The length is kept beside the events because a call may have samples and no events, or
        // events and no samples.
        struct Call
        {
            int numSamples;
            std::vector<std::pair<juce::int64, int>> events;   // sample, note number
        };

        // The overrides before processBlock are here because AudioProcessor declares them pure
        // virtual; none of them records anything.
        const juce::String getName() const override { return "recorder"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        // Event offsets count from the start of the block, so adding the running position makes
        // them absolute: offset 488 in a block that starts at 512 is logged as 1000.
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            Call call { buffer.getNumSamples(), {} };

            for (const auto metadata : midi)
            {
                EXPECT_GE (metadata.samplePosition, 0);
                // An offset must lie inside the block. The one exception is a call of zero
                // samples, which may carry events at offset 0 and so deliver part of a batch
                // without moving time on.
                EXPECT_TRUE (metadata.samplePosition < buffer.getNumSamples() || (buffer.getNumSamples() == 0 && metadata.samplePosition == 0));
                call.events.push_back ({ position + metadata.samplePosition, metadata.getMessage().getNoteNumber() });
            }

            // Moved on only after the events are logged, as their offsets count from the old
            // position.
            position += buffer.getNumSamples();
            buffer.clear();
            calls.push_back (std::move (call));
        }

        using juce::AudioProcessor::processBlock;

        std::vector<Call> calls;
        // The absolute sample at which the next call starts, which is the sum of the lengths so
        // far.
        juce::int64 position = 0;
    };
}

TEST (Renderer, EveryEventArrivesOnceAtItsSampleWhateverTheBlockSize)
{
    // Events on both sides of block boundaries; at 48000 Hz and 120 bpm one tick is 50 samples.
    const Track track { noteOnAt (0, 60),   noteOnAt (10, 61),  noteOffAt (11, 60), noteOnAt (20, 62),
                        noteOffAt (21, 61), noteOffAt (30, 62), noteOnAt (30, 63),  noteOffAt (31, 63) };
    const auto schedule = scheduleOf (midiFileBytes (0, 480, { track }), 48000.0);
    // Taken from the schedule itself, so the test judges the render loop alone and not the reading
    // of the file.
    std::vector<std::pair<juce::int64, int>> expected;

    for (const auto& e : schedule.getEvents())
        expected.push_back ({ e.sample, e.message.getNoteNumber() });

    // The events lie at 0, 500, 550, 1000, 1050, 1500 (twice) and 1550. Blocks of 50 put each of
    // them at offset 0, blocks near 512 put them on both sides of a boundary, and 8192 takes the
    // whole render in one block.
    for (const auto blockSize : { 1, 7, 50, 511, 512, 513, 8192 })
    {
        SCOPED_TRACE (blockSize);
        RecordingProcessor processor;
        // The recorder's prepareToPlay does nothing, so Renderer::prepare is left out.
        ASSERT_TRUE (Renderer::run (processor, { 48000.0, blockSize, 1 }, schedule, 2000, [] (const juce::AudioBuffer<float>&, int) { return true; }));
        std::vector<std::pair<juce::int64, int>> delivered;

        for (const auto& call : processor.calls)
            delivered.insert (delivered.end(), call.events.begin(), call.events.end());

        // Comparing the lists in order also checks the two events that share sample 1500.
        EXPECT_EQ (delivered, expected);
    }
}

TEST (Renderer, AHugeBatchAtOneInstantGoesThroughInBoundedCalls)
{
    // 10000 notes at one instant inside a block, a few before and after it: every call carries
    // at most the bound, every event arrives once, in order, at its own sample, and the calls
    // add up to the requested length.
    Track track;

    // These notes fall at samples 0, 50 and 100, the batch at 350 and the last three at 400, 450
    // and 500, all within the first block of 512.
    for (int i = 0; i < 3; ++i)
        track.push_back (noteOnAt (i, 30 + i));

    // The numbers cycle through 40 to 79, so neighbours swapped within the batch show up although
    // they share one sample.
    for (int i = 0; i < 10000; ++i)
        track.push_back (noteOnAt (7, 40 + i % 40));

    for (int i = 0; i < 3; ++i)
        track.push_back (noteOnAt (8 + i, 90 + i));

    const auto schedule = scheduleOf (midiFileBytes (0, 480, { track }), 48000.0);
    RecordingProcessor processor;
    int sinkCalls = 0;
    const auto finished = Renderer::run (processor, { 48000.0, 512, 1 }, schedule, 1000,
                                         [&sinkCalls] (const juce::AudioBuffer<float>&, int)
                                         {
                                             ++sinkCalls;
                                             return true;
                                         });
    ASSERT_TRUE (finished);
    // The sink must be called for each processBlock call, even when that call is only part of a
    // block.
    EXPECT_EQ (sinkCalls, (int) processor.calls.size());
    // The quotient is the number of full calls the batch alone can fill. Samples 512 to 999 hold
    // no event and still need a call of their own, hence strictly more.
    EXPECT_GT (processor.calls.size(), 10000 / Renderer::maximumEventsPerCall);

    std::vector<std::pair<juce::int64, int>> delivered;
    juce::int64 length = 0;

    for (const auto& call : processor.calls)
    {
        EXPECT_LE (call.events.size(), Renderer::maximumEventsPerCall);
        delivered.insert (delivered.end(), call.events.begin(), call.events.end());
        length += call.numSamples;
    }

    EXPECT_EQ (length, 1000);
    // The sizes must match before the loop indexes both lists with one counter.
    ASSERT_EQ (delivered.size(), schedule.getEvents().size());

    for (size_t i = 0; i < delivered.size(); ++i)
    {
        ASSERT_EQ (delivered[i].first, schedule.getEvents()[i].sample) << i;
        ASSERT_EQ (delivered[i].second, schedule.getEvents()[i].message.getNoteNumber()) << i;
    }

    // The sink can stop the render between two parts of the batch.
    RecordingProcessor stopped;
    int calls = 0;
    EXPECT_FALSE (Renderer::run (stopped, { 48000.0, 512, 1 }, schedule, 1000, [&calls] (const juce::AudioBuffer<float>&, int) { return ++calls < 2; }));
    // The processor must not be called again once the sink has refused.
    EXPECT_EQ (stopped.calls.size(), 2u);
}
