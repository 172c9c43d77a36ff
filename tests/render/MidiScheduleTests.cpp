#include "RenderFixtures.h"
#include "tools/render/MidiSchedule.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
    Expected<MidiSchedule> schedule (const juce::MemoryBlock& bytes, double sampleRate, const MidiSchedule::StopRequest& stop = {})
    {
        juce::MemoryInputStream stream (bytes, false);
        return MidiSchedule::read (stream, sampleRate, stop);
    }

    /** The events as the framework's own reader and conversion to seconds place them, merged
        as the schedule merges them: by sample, note-offs first on a sample, in file order. */
    std::vector<ScheduledEvent> frameworkSchedule (const juce::MemoryBlock& bytes, double sampleRate)
    {
        juce::MemoryInputStream stream (bytes, false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (stream, false));
        file.convertTimestampTicksToSeconds();
        std::vector<ScheduledEvent> events;

        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
                if (! holder->message.isMetaEvent())
                    events.push_back ({ juce::jmax<juce::int64> (0, std::llround (holder->message.getTimeStamp() * sampleRate)), holder->message });

        std::stable_sort (events.begin(), events.end(), [] (const ScheduledEvent& a, const ScheduledEvent& b)
        {
            return a.sample != b.sample ? a.sample < b.sample : (a.message.isNoteOff() && ! b.message.isNoteOff());
        });

        return events;
    }

    /** A format 1 file of random tracks: notes, controllers, tempo changes and time signatures,
        many of them on the same ticks. */
    juce::MemoryBlock randomFile (int seed)
    {
        juce::Random random (seed);
        std::vector<Track> tracks ((size_t) random.nextInt ({ 1, 5 }));

        for (auto& track : tracks)
        {
            for (int i = 0, tick = 0; i < 300; ++i)
            {
                tick += random.nextInt (4) == 0 ? 0 : random.nextInt (200);
                const auto kind = random.nextInt (10);

                if (kind == 0)
                    track.push_back (tempoAt (tick, random.nextInt ({ 100000, 2000000 })));
                else if (kind == 1)
                    track.push_back ({ tick, { 0xff, 0x58, 0x04, 3, 2, 24, 8 } });
                else if (kind == 2)
                    track.push_back ({ tick, { 0xb0, 7, (juce::uint8) random.nextInt (128) } });
                else
                    track.push_back ((kind % 2 == 0 ? noteOnAt : noteOffAt) (tick, 40 + random.nextInt (40), 1 + random.nextInt (3)));
            }
        }

        return midiFileBytes (1, random.nextBool() ? 480 : 96, tracks);
    }

    std::vector<juce::int64> samplesOf (const MidiSchedule& s)
    {
        std::vector<juce::int64> result;

        for (const auto& e : s.getEvents())
            result.push_back (e.sample);

        return result;
    }
}

TEST (MidiSchedule, TempoChangesOnAnotherTrackTimeTheNotes)
{
    // The tempo map lives on track 0, as in most format 1 files: 120 bpm, 60 bpm from beat 2,
    // 240 bpm from beat 4. At 480 ticks per quarter: beat n starts at 0.5 n s, then 1 s per beat,
    // then 0.25 s per beat.
    const Track tempoMap { tempoAt (0, 500000), tempoAt (960, 1000000), tempoAt (1920, 250000) };
    const Track notes { noteOnAt (0, 60), noteOnAt (480, 61), noteOnAt (960, 62), noteOnAt (1440, 63),
                        noteOnAt (1920, 64), noteOnAt (2400, 65) };
    const double expectedSeconds[] = { 0.0, 0.5, 1.0, 2.0, 3.0, 3.25 };

    for (const auto rate : { 48000.0, 44100.0, 8000.0 })
    {
        SCOPED_TRACE (rate);
        const auto result = schedule (midiFileBytes (1, 480, { tempoMap, notes }), rate);
        ASSERT_TRUE (result.hasValue()) << result.error().message;
        const auto& events = result.value().getEvents();
        ASSERT_EQ (events.size(), 6u);

        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ (events[i].message.getNoteNumber(), 60 + (int) i);
            EXPECT_EQ (events[i].sample, std::llround (expectedSeconds[i] * rate));
        }
    }
}

TEST (MidiSchedule, TimingRoundsToTheNearestSample)
{
    // Without a tempo event the tempo is 120 bpm: one tick of 480 per quarter is 1/960 s.
    const struct { int tick; double rate; juce::int64 sample; } rows[] = {
        { 1,  44100.0, 46 },     // 45.94 samples
        { 3,  44100.0, 138 },    // 137.81
        { 1,  48000.0, 50 },
        { 7,  22050.0, 161 },    // 160.78
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.tick);
        const auto result = schedule (midiFileBytes (0, 480, { { noteOnAt (row.tick, 60) } }), row.rate);
        ASSERT_TRUE (result.hasValue());
        ASSERT_EQ (result.value().getEvents().size(), 1u);
        EXPECT_EQ (result.value().getEvents()[0].sample, row.sample);
    }
}

TEST (MidiSchedule, SmpteTimeDivision)
{
    // 25 frames per second, 40 ticks per frame: 1000 ticks per second whatever the tempo says.
    const auto division = ((-25 & 0xff) << 8) | 40;
    const auto result = schedule (midiFileBytes (0, division, { { tempoAt (0, 1000000), noteOnAt (1500, 60) } }), 48000.0);
    ASSERT_TRUE (result.hasValue()) << result.error().message;
    ASSERT_EQ (result.value().getEvents().size(), 1u);
    EXPECT_EQ (result.value().getEvents()[0].sample, 72000);
}

TEST (MidiSchedule, FormatOneTracksAreMergedInTimeOrder)
{
    const Track melody { noteOnAt (0, 72), noteOffAt (480, 72), noteOnAt (960, 60), noteOffAt (1440, 60) };
    const Track bass { noteOnAt (240, 36, 2), noteOffAt (960, 60), noteOffAt (1200, 36, 2) };
    const auto result = schedule (midiFileBytes (1, 480, { melody, bass }), 48000.0);
    ASSERT_TRUE (result.hasValue());

    const auto samples = samplesOf (result.value());
    EXPECT_EQ (samples, (std::vector<juce::int64> { 0, 12000, 24000, 48000, 48000, 60000, 72000 }));

    // At 48000 the bass track's note-off of 60 goes before the melody's new note 60, although the
    // melody is the earlier track, so that the new note is not cut off at once.
    const auto& events = result.value().getEvents();
    EXPECT_TRUE (events[2].message.isNoteOff());
    EXPECT_TRUE (events[3].message.isNoteOff());
    EXPECT_TRUE (events[4].message.isNoteOn());
    EXPECT_EQ (events[4].message.getNoteNumber(), 60);
    EXPECT_EQ (events[1].message.getChannel(), 2);
}

TEST (MidiSchedule, MetaEventsAreNotScheduledAndDoNotExtendIt)
{
    const Track track { textAt (0, "title"), tempoAt (0, 500000), noteOnAt (0, 60), noteOffAt (480, 60), textAt (4800, "late marker") };
    const auto result = schedule (midiFileBytes (0, 480, { track }), 48000.0);
    ASSERT_TRUE (result.hasValue());

    EXPECT_EQ (samplesOf (result.value()), (std::vector<juce::int64> { 0, 24000 }));
    EXPECT_EQ (result.value().getLastEventSample(), 24000);

    for (const auto& e : result.value().getEvents())
        EXPECT_FALSE (e.message.isMetaEvent());
}

TEST (MidiSchedule, AFileWithoutEventsEndsAtZero)
{
    const auto result = schedule (midiFileBytes (1, 480, { { tempoAt (0, 500000) }, {} }), 48000.0);
    ASSERT_TRUE (result.hasValue());
    EXPECT_TRUE (result.value().getEvents().empty());
    EXPECT_EQ (result.value().getLastEventSample(), 0);
}

TEST (MidiSchedule, BlocksDeliverEveryEventOnceAtItsOffset)
{
    // Events on both sides of 512-sample boundaries; at 48000 Hz and 120 bpm one tick is 50 samples.
    const Track track { noteOnAt (0, 60), noteOnAt (10, 61), noteOffAt (11, 60), noteOnAt (20, 62),
                        noteOffAt (21, 61), noteOffAt (30, 62), noteOnAt (30, 63), noteOffAt (31, 63) };
    const auto result = schedule (midiFileBytes (0, 480, { track }), 48000.0);
    ASSERT_TRUE (result.hasValue());
    const auto& s = result.value();
    const auto expected = samplesOf (s);

    for (const auto blockSize : { 1, 7, 50, 511, 512, 513, 8192 })
    {
        SCOPED_TRACE (blockSize);
        std::vector<juce::int64> delivered;
        std::vector<int> notes;

        for (juce::int64 start = 0; start <= s.getLastEventSample(); start += blockSize)
        {
            juce::MidiBuffer midi;
            s.addEvents (midi, s.firstEventFrom (start), s.firstEventFrom (start + blockSize), start);

            for (const auto metadata : midi)
            {
                EXPECT_GE (metadata.samplePosition, 0);
                EXPECT_LT (metadata.samplePosition, blockSize);
                delivered.push_back (start + metadata.samplePosition);
                notes.push_back (metadata.getMessage().getNoteNumber());
            }
        }

        EXPECT_EQ (delivered, expected);
        ASSERT_EQ (notes.size(), s.getEvents().size());

        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ (notes[i], s.getEvents()[i].message.getNoteNumber());
    }
}

TEST (MidiSchedule, EveryEventLandsWhereTheFrameworksConversionPutsIt)
{
    // Tempo changes on several tracks, time signatures between them, events on the same ticks:
    // the same samples, messages and order as the framework's reader and conversion give.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> files {
        { "tempo map",   midiFileBytes (1, 480, { { tempoAt (0, 500000), tempoAt (960, 1000000), tempoAt (960, 400000) },
                                                  { noteOnAt (0, 60), noteOnAt (960, 61), noteOffAt (960, 60), noteOnAt (1000, 62) } }) },
        { "SMPTE",       midiFileBytes (0, ((-30 & 0xff) << 8) | 80, { { tempoAt (0, 1000000), noteOnAt (0, 60), noteOffAt (4321, 60) } }) },
    };

    for (int seed = 1; seed <= 20; ++seed)
        files.push_back ({ "random " + juce::String (seed), randomFile (seed) });

    for (const auto& [name, bytes] : files)
    {
        for (const auto rate : { 48000.0, 44100.0 })
        {
            SCOPED_TRACE (name + " at " + juce::String (rate));
            const auto result = schedule (bytes, rate);
            ASSERT_TRUE (result.hasValue()) << result.error().message;
            const auto expected = frameworkSchedule (bytes, rate);
            const auto& actual = result.value().getEvents();
            ASSERT_EQ (actual.size(), expected.size());

            for (size_t i = 0; i < actual.size(); ++i)
            {
                ASSERT_EQ (actual[i].sample, expected[i].sample) << i;
                ASSERT_TRUE (actual[i].message.getDescription() == expected[i].message.getDescription()) << i;
            }
        }
    }
}

TEST (MidiSchedule, ReadingAsksToStopEveryFewThousandEventsAndStopsWhenAsked)
{
    // 100000 notes at one instant: reading and placing them asks again and again, and gives up
    // at the first yes, with the interrupted code.
    Track track;

    for (int i = 0; i < 100000; ++i)
        track.push_back ((i % 2 == 0 ? noteOnAt : noteOffAt) (100, 60 + i % 12, 1));

    const auto bytes = midiFileBytes (0, 480, { track });
    size_t questions = 0;
    const auto finished = schedule (bytes, 48000.0, [&questions] { ++questions; return false; });
    ASSERT_TRUE (finished.hasValue());
    EXPECT_EQ (finished.value().getEvents().size(), 100000u);
    EXPECT_GE (questions, 2 * 100000 / MidiSchedule::eventsBetweenStopChecks);

    questions = 0;
    const auto stopped = schedule (bytes, 48000.0, [&questions] { return ++questions == 3; });
    ASSERT_FALSE (stopped.hasValue());
    EXPECT_EQ (stopped.error().code, ExitCode::interrupted);
    EXPECT_EQ (questions, 3u);
}

TEST (MidiSchedule, AbsurdTempoAndDeltaTimesGiveAHugeLengthAndNoOverflow)
{
    // One tick per quarter at 16.8 s a quarter, then 6000 notes each 2^28 - 1 ticks after the
    // one before: 4.5 billion seconds apart, far more samples in the end than 64 bits count.
    juce::MemoryOutputStream body;
    body.write ("\x00\xff\x51\x03\xff\xff\xff", 7);

    for (int i = 0; i < 6000; ++i)
        body.write ("\xff\xff\xff\x7f\x90\x3c\x40", 7);

    body.write ("\x00\xff\x2f\x00", 4);
    juce::MemoryOutputStream file;
    file.write ("MThd\0\0\0\x06\0\0\0\x01\0\x01" "MTrk", 18);
    file.writeIntBigEndian ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());

    const auto result = schedule (file.getMemoryBlock(), 384000.0);
    ASSERT_TRUE (result.hasValue()) << result.error().message;
    EXPECT_NEAR (result.value().getLastEventSeconds(), 6000.0 * 0x0fffffff * 16.777215, 1.0e9);
    EXPECT_EQ (result.value().getLastEventSample(), std::numeric_limits<juce::int64>::max());
}

TEST (MidiSchedule, CorruptFilesAreRefusedWithCodeFour)
{
    const auto valid = midiFileBytes (0, 480, { { noteOnAt (0, 60), noteOffAt (480, 60) } });
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() - 5);
    juce::MemoryBlock trailingJunk (valid);
    trailingJunk.append ("junk", 4);

    const struct { const char* name; juce::MemoryBlock bytes; } rows[] = {
        { "empty",                 {} },
        { "text",                  juce::MemoryBlock ("not a MIDI file at all", 22) },
        { "header only, cut",      juce::MemoryBlock (valid.getData(), 10) },
        { "truncated track",       truncated },
        { "bytes after the end",   trailingJunk },
        { "zero time division",    midiFileBytes (0, 0, { { noteOnAt (0, 60) } }) },
        { "SMPTE without ticks",   midiFileBytes (0, (-25 & 0xff) << 8, { { noteOnAt (0, 60) } }) },
        { "format 2",              midiFileBytes (2, 480, { { noteOnAt (0, 60) }, { noteOnAt (0, 64) } }) },
        { "format 0, two tracks",  midiFileBytes (0, 480, { { noteOnAt (0, 60) }, { noteOnAt (0, 64) } }) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = schedule (row.bytes, 48000.0);
        ASSERT_FALSE (result.hasValue());
        EXPECT_EQ (result.error().code, ExitCode::midiCorrupt);
        EXPECT_FALSE (result.error().message.isEmpty());
    }
}

TEST (MidiSchedule, LoadTellsMissingFromCorrupt)
{
    ScratchFolder scratch;
    scratch.folder().getChildFile ("a folder.mid").createDirectory();
    scratch.write ("corrupt.mid", juce::MemoryBlock ("MThd", 4));
    scratch.write ("good.mid", midiFileBytes (0, 480, { { noteOnAt (480, 60) } }));

    const struct { const char* name; ExitCode code; } rows[] = {
        { "missing.mid",  ExitCode::midiUnreadable },
        { "a folder.mid", ExitCode::midiUnreadable },
        { "corrupt.mid",  ExitCode::midiCorrupt },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = MidiSchedule::load (scratch.file (row.name), 48000.0);
        ASSERT_FALSE (result.hasValue());
        EXPECT_EQ (result.error().code, row.code);
        EXPECT_TRUE (result.error().message.contains (row.name)) << result.error().message;
    }

    const auto good = MidiSchedule::load (scratch.file ("good.mid"), 48000.0);
    ASSERT_TRUE (good.hasValue());
    EXPECT_EQ (good.value().getLastEventSample(), 24000);
}
