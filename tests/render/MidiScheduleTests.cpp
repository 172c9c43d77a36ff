#include "tests/render/RenderFixtures.h"
#include "tools/render/MidiSchedule.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <tuple>
#include <optional>

namespace
{
    Expected<MidiSchedule> schedule (const juce::MemoryBlock& bytes, double sampleRate, const StopCheck::Request& stop = {},
                                     double shortNotesLast = MidiSchedule::shortNoteSeconds)
    {
        juce::MemoryInputStream stream (bytes, false);
        return MidiSchedule::read (stream, sampleRate, stop, shortNotesLast);
    }

    /** The events as the framework's own reader and conversion to seconds place them, sorted by
        sample and then by their bytes, for a comparison that leaves the order on a sample aside. */
    std::vector<std::pair<juce::int64, juce::String>> frameworkPlacement (const juce::MemoryBlock& bytes, double sampleRate)
    {
        juce::MemoryInputStream stream (bytes, false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (stream, false));
        file.convertTimestampTicksToSeconds();
        std::vector<std::pair<juce::int64, juce::String>> placed;

        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
                if (! holder->message.isMetaEvent())
                    placed.push_back ({ juce::jmax<juce::int64> (0, std::llround (holder->message.getTimeStamp() * sampleRate)),
                                        juce::String::toHexString (holder->message.getRawData(), holder->message.getRawDataSize()) });

        std::sort (placed.begin(), placed.end());
        return placed;
    }

    std::vector<std::pair<juce::int64, juce::String>> placement (const MidiSchedule& s)
    {
        std::vector<std::pair<juce::int64, juce::String>> placed;

        for (const auto& e : s.getEvents())
            placed.push_back ({ e.sample, juce::String::toHexString (e.message.getRawData(), e.message.getRawDataSize()) });

        std::sort (placed.begin(), placed.end());
        return placed;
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
    const Track notes { noteOnAt (0, 60), noteOnAt (480, 61), noteOnAt (960, 62), noteOnAt (1440, 63), noteOnAt (1920, 64), noteOnAt (2400, 65) };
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
    const struct
    {
        int tick;
        double rate;
        juce::int64 sample;
    } rows[] = {
        { 1, 44100.0, 46 },    // 45.94 samples
        { 3, 44100.0, 138 },   // 137.81
        { 1, 48000.0, 50 },
        { 7, 22050.0, 161 },   // 160.78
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
    // Frames per second (negated) in the high byte, ticks per frame in the low: a fixed number of
    // ticks per second whatever the tempo says. -29 is drop-frame timecode, 29.97 frames a second.
    const struct
    {
        int framesPerSecond, ticksPerFrame, tick;
        double seconds;
    } rows[] = {
        { 25, 40, 1500, 1.5 },
        { 30, 80, 4800, 2.0 },
        { 24, 2, 480, 10.0 },
        { 29, 4, 1199, 1199 * 1001.0 / 120000.0 },   // 10.0017 s, where 29 frames a second would make it 10.34 s
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.framesPerSecond);
        const auto division = ((-row.framesPerSecond & 0xff) << 8) | row.ticksPerFrame;
        const auto result = schedule (midiFileBytes (0, division, { { tempoAt (0, 1000000), noteOnAt (row.tick, 60) } }), 48000.0);
        ASSERT_TRUE (result.hasValue()) << result.error().message;
        ASSERT_EQ (result.value().getEvents().size(), 1u);
        EXPECT_EQ (result.value().getEvents()[0].sample, std::llround (row.seconds * 48000.0));
        EXPECT_DOUBLE_EQ (result.value().getLastEventSeconds(), row.seconds);
    }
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

TEST (MidiSchedule, EveryEventLandsWhereTheFrameworksConversionPutsIt)
{
    // Tempo changes on several tracks, time signatures between them, events on the same ticks:
    // the same messages at the same samples as the framework's reader and conversion give (the
    // order on one instant is the musician's, tested below; notes of no length are left so).
    std::vector<std::pair<juce::String, juce::MemoryBlock>> files {
        { "tempo map",
          midiFileBytes (1, 480,
                         { { tempoAt (0, 500000), tempoAt (960, 1000000), tempoAt (960, 400000) },
                           { noteOnAt (0, 60), noteOnAt (960, 61), noteOffAt (960, 60), noteOnAt (1000, 62) } }) },
        { "SMPTE", midiFileBytes (0, ((-30 & 0xff) << 8) | 80, { { tempoAt (0, 1000000), noteOnAt (0, 60), noteOffAt (4321, 60) } }) },
    };

    for (int seed = 1; seed <= 20; ++seed)
        files.push_back ({ "random " + juce::String (seed), randomFile (seed) });

    for (const auto& [name, bytes] : files)
    {
        for (const auto rate : { 48000.0, 44100.0 })
        {
            SCOPED_TRACE (name + " at " + juce::String (rate));
            const auto result = schedule (bytes, rate, {}, 0.0);
            ASSERT_TRUE (result.hasValue()) << result.error().message;
            EXPECT_TRUE (placement (result.value()) == frameworkPlacement (bytes, rate));
        }
    }
}

namespace
{
    /** Tracks whose events crowd onto a few ticks: notes of a few keys on two channels (so that
        notes end on one track as they start on another), pedal and program changes. */
    std::vector<Track> crowdedTracks (int seed)
    {
        juce::Random random (seed);
        std::vector<Track> tracks ((size_t) random.nextInt ({ 2, 6 }));

        for (auto& track : tracks)
        {
            for (int i = 0; i < 60; ++i)
            {
                const auto tick = 120 * random.nextInt (8);
                const auto channel = 1 + random.nextInt (2);
                const auto kind = random.nextInt (10);

                if (kind == 0)
                    track.push_back ({ tick, { (juce::uint8) (0xb0 | (channel - 1)), 64, (juce::uint8) (random.nextBool() ? 127 : 0) } });
                else if (kind == 1)
                    track.push_back ({ tick, { (juce::uint8) (0xc0 | (channel - 1)), (juce::uint8) random.nextInt (8) } });
                else
                    track.push_back ((kind % 2 == 0 ? noteOnAt : noteOffAt) (tick, 60 + random.nextInt (3), channel));
            }

            std::stable_sort (track.begin(), track.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
        }

        return tracks;
    }

    /** The order of the rule, worked out the slow and plain way, tick by tick. Each note-off is
        matched with a note-on before it on its own track, or else with a note sounding from
        before, or else it is stray while the later ticks end more of its note than they start,
        enough for the tick's note-ons it passes over: those two kinds go ahead
        of their track's note events up to the event of another kind before them. Then the
        earliest track goes whose next event is neither a note-on while another track still has
        such a note-off of that note to come, nor an unmatched note-off while another track still
        has a note-on of that note to come; when every track is held so, the earliest, unless it
        is held by such an unmatched note-off with no note-on of its note after it on its track:
        that one goes at the end of the tick. */
    std::vector<juce::String> orderByTheRule (const std::vector<Track>& tracks)
    {
        enum Kind
        {
            other,
            on,
            own,
            first,
            last
        };
        const auto message = [] (const TrackEvent& e) { return juce::MidiMessage (e.bytes.data(), (int) e.bytes.size()); };
        const auto keyOf = [&] (const TrackEvent& e) { return (message (e).getChannel() - 1) * 128 + message (e).getNoteNumber(); };
        std::map<int, int> sounding;
        const auto offsMinusOnsAfter = [&] (int key, int tick)
        {
            int count = 0;

            for (const auto& track : tracks)
                for (const auto& e : track)
                    if (e.tick > tick && message (e).isNoteOnOrOff() && keyOf (e) == key)
                        count += message (e).isNoteOff() ? 1 : -1;

            return count;
        };
        // The offs of a note on the tick that may pass over its note-ons: those that find nothing
        // from before to end, less the note-ons that the later ticks could not end.
        const auto strayRoom = [&] (int key, int tick)
        {
            int unended = 0, findNothing = 0;

            for (const auto& track : tracks)
            {
                int started = 0;

                for (const auto& e : track)
                    if (e.tick == tick && message (e).isNoteOnOrOff() && keyOf (e) == key)
                        message (e).isNoteOn() ? ++started : started > 0 ? --started : ++findNothing;

                unended += started;
            }

            findNothing -= std::min (findNothing, sounding[key]);
            return std::max (0, findNothing - std::max (0, unended - offsMinusOnsAfter (key, tick)));
        };

        std::vector<size_t> next (tracks.size(), 0);
        std::vector<juce::String> order;

        for (;;)
        {
            auto tick = std::numeric_limits<int>::max();

            for (size_t t = 0; t < tracks.size(); ++t)
                if (next[t] < tracks[t].size())
                    tick = std::min (tick, tracks[t][next[t]].tick);

            if (tick == std::numeric_limits<int>::max())
                return order;

            std::vector<std::vector<std::pair<TrackEvent, Kind>>> runs (tracks.size());
            std::map<int, int> claimed;

            for (size_t t = 0; t < tracks.size(); ++t)
            {
                std::map<int, int> started;
                size_t segmentStart = 0;

                for (; next[t] < tracks[t].size() && tracks[t][next[t]].tick == tick; ++next[t])
                {
                    const auto& e = tracks[t][next[t]];
                    const auto m = message (e);
                    auto& run = runs[t];

                    if (m.isNoteOn())
                        ++started[keyOf (e)], run.push_back ({ e, on });
                    else if (m.isNoteOff() && started[keyOf (e)] > 0)
                        --started[keyOf (e)], run.push_back ({ e, own });
                    else if (m.isNoteOff() && claimed[keyOf (e)] < sounding[keyOf (e)] + strayRoom (keyOf (e), tick))
                        ++claimed[keyOf (e)], run.insert (run.begin() + (std::ptrdiff_t) segmentStart++, { e, first });
                    else if (m.isNoteOff())
                        run.push_back ({ e, last });
                    else
                        run.push_back ({ e, other }), segmentStart = run.size();
                }
            }

            std::vector<size_t> at (tracks.size(), 0);
            std::vector<TrackEvent> asideAtTheEnd;
            const auto toCome = [&] (size_t except, int key, Kind kind)
            {
                for (size_t u = 0; u < tracks.size(); ++u)
                    for (auto i = at[u]; u != except && i < runs[u].size(); ++i)
                        if (runs[u][i].second == kind && keyOf (runs[u][i].first) == key)
                            return true;

                return false;
            };

            for (;;)
            {
                std::optional<size_t> chosen, earliest;

                for (size_t t = 0; t < tracks.size() && ! chosen.has_value(); ++t)
                {
                    if (at[t] == runs[t].size())
                        continue;

                    earliest = earliest.value_or (t);
                    const auto& [e, kind] = runs[t][at[t]];

                    if (! ((kind == on && toCome (t, keyOf (e), first)) || (kind == last && toCome (t, keyOf (e), on))))
                        chosen = t;
                }

                if (! earliest.has_value())
                    break;

                const auto t = chosen.value_or (*earliest);
                const auto& [e, kind] = runs[t][at[t]++];
                const auto key = keyOf (e);
                const auto ownOnLater = std::any_of (runs[t].begin() + (std::ptrdiff_t) at[t], runs[t].end(),
                                                     [&] (const auto& later) { return later.second == on && keyOf (later.first) == key; });

                if (! chosen.has_value() && kind == last && ! ownOnLater)
                {
                    asideAtTheEnd.push_back (e);
                    continue;
                }

                order.push_back (juce::String::toHexString (e.bytes.data(), (int) e.bytes.size()));

                if (kind == on)
                    ++sounding[keyOf (e)];
                else if (kind != other)
                    sounding[keyOf (e)] = std::max (0, sounding[keyOf (e)] - 1);
            }

            for (const auto& e : asideAtTheEnd)
            {
                order.push_back (juce::String::toHexString (e.bytes.data(), (int) e.bytes.size()));
                sounding[keyOf (e)] = std::max (0, sounding[keyOf (e)] - 1);
            }
        }
    }
}

TEST (MidiSchedule, SimultaneousEventsOfSeveralTracksGoInTheMusiciansOrder)
{
    // Notes of no length are left so, to compare the order alone.
    for (int seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE (seed);
        const auto tracks = crowdedTracks (seed);
        const auto result = schedule (midiFileBytes (1, 480, tracks), 48000.0, {}, 0.0);
        ASSERT_TRUE (result.hasValue());
        std::vector<juce::String> order;

        for (const auto& e : result.value().getEvents())
            order.push_back (juce::String::toHexString (e.message.getRawData(), e.message.getRawDataSize()));

        ASSERT_EQ (order, orderByTheRule (tracks));
    }
}

TEST (MidiSchedule, ATieAcrossTracksHoldsWhicheverTrackComesFirst)
{
    // At tick 960 one track ends note 60 and the other starts it again: the note-off goes first,
    // so the new note sounds on, whether it is on the earlier track or the later one.
    const Track ending { noteOnAt (480, 60), noteOffAt (960, 60) };
    const Track starting { noteOnAt (960, 60), noteOffAt (1440, 60) };

    for (const auto& tracks : { std::vector<Track> { ending, starting }, std::vector<Track> { starting, ending } })
    {
        const auto result = schedule (midiFileBytes (1, 480, tracks), 48000.0);
        ASSERT_TRUE (result.hasValue());
        const auto& events = result.value().getEvents();
        ASSERT_EQ (events.size(), 4u);
        EXPECT_TRUE (events[0].message.isNoteOn());
        EXPECT_TRUE (events[1].message.isNoteOff() && events[1].sample == 48000);
        EXPECT_TRUE (events[2].message.isNoteOn() && events[2].sample == 48000);
        EXPECT_TRUE (events[3].message.isNoteOff());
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
    const auto finished = schedule (bytes, 48000.0,
                                    [&questions]
                                    {
                                        ++questions;
                                        return false;
                                    });
    ASSERT_TRUE (finished.hasValue());
    EXPECT_EQ (finished.value().getEvents().size(), 100000u);
    EXPECT_GE (questions, 2 * 100000 / StopCheck::stepsBetweenQuestions);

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
    file.write ("MThd\0\0\0\x06\0\0\0\x01\0\x01"
                "MTrk",
                18);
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
    const juce::MemoryBlock tooLarge ((size_t) MidiSchedule::maximumFileSize + 1, true);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* mentions;
    } rows[] = {
        { "empty", {}, "MIDI header" },
        { "text", juce::MemoryBlock ("not a MIDI file at all", 22), "MIDI header" },
        { "header only, cut", juce::MemoryBlock (valid.getData(), 10), "MIDI header" },
        { "header of 4 bytes", joined ({ chunk ("MThd", juce::MemoryBlock (4, true)), juce::MemoryBlock (8, true) }), "MIDI header" },
        { "RMID without data", joined ({ juce::MemoryBlock ("RIFF\x04\0\0\0RMID", 12) }), "data" },
        { "zero time division", midiFileBytes (0, 0, { { noteOnAt (0, 60) } }), "time division" },
        { "SMPTE without ticks", midiFileBytes (0, (-25 & 0xff) << 8, { { noteOnAt (0, 60) } }), "time division" },
        { "format 2", midiFileBytes (2, 480, { { noteOnAt (0, 60) }, { noteOnAt (0, 64) } }), "format 2" },
        { "format 0, two tracks", midiFileBytes (0, 480, { { noteOnAt (0, 60) }, { noteOnAt (0, 64) } }), "format 0" },
        { "format 3", midiFileBytes (3, 480, { { noteOnAt (0, 60) } }), "format 3" },
        { "larger than the limit", joined ({ valid, tooLarge }), "8 MB" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = schedule (row.bytes, 48000.0);
        ASSERT_FALSE (result.hasValue());
        EXPECT_EQ (result.error().code, ExitCode::midiCorrupt);
        EXPECT_TRUE (result.error().message.contains (row.mentions)) << result.error().message;
    }
}

TEST (MidiSchedule, LoadTellsMissingFromCorrupt)
{
    ScratchFolder scratch;
    scratch.getFolder().getChildFile ("a folder.mid").createDirectory();
    scratch.write ("corrupt.mid", juce::MemoryBlock ("MThd", 4));
    scratch.write ("good.mid", midiFileBytes (0, 480, { { noteOnAt (480, 60) } }));
    scratch.write ("huge.mid",
                   joined ({ midiFileBytes (0, 480, { { noteOnAt (480, 60) } }), juce::MemoryBlock ((size_t) MidiSchedule::maximumFileSize, true) }));

    const struct
    {
        const char* name;
        ExitCode code;
    } rows[] = {
        { "missing.mid", ExitCode::midiUnreadable },
        { "a folder.mid", ExitCode::midiUnreadable },
        { "corrupt.mid", ExitCode::midiCorrupt },
        { "huge.mid", ExitCode::midiCorrupt },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = MidiSchedule::load (scratch.getChildFile (row.name), 48000.0);
        ASSERT_FALSE (result.hasValue());
        EXPECT_EQ (result.error().code, row.code);
        EXPECT_TRUE (result.error().message.contains (row.name)) << result.error().message;
    }

    const auto good = MidiSchedule::load (scratch.getChildFile ("good.mid"), 48000.0);
    ASSERT_TRUE (good.hasValue());
    EXPECT_EQ (good.value().getLastEventSample(), 24000);
}

namespace
{
    /** A note as the synth plays it: from a note-on to the next note-on or note-off of its note,
        in samples; -1 when nothing ends it. */
    struct Span
    {
        int key;
        juce::int64 from, to;

        bool operator== (const Span& other) const { return key == other.key && from == other.from && to == other.to; }
        bool operator<(const Span& other) const { return std::tie (key, from, to) < std::tie (other.key, other.from, other.to); }
    };

    std::ostream& operator<< (std::ostream& out, const Span& s)
    {
        return out << "note " << s.key << " from " << s.from << " to " << s.to;
    }

    std::vector<Span> spansOf (const MidiSchedule& schedule)
    {
        std::map<int, juce::int64> started;
        std::vector<Span> spans;

        for (const auto& e : schedule.getEvents())
        {
            if (! e.message.isNoteOnOrOff())
                continue;

            const auto key = e.message.getNoteNumber();

            if (const auto playing = started.find (key); playing != started.end())
            {
                spans.push_back ({ key, playing->second, e.sample });
                started.erase (playing);
            }

            if (e.message.isNoteOn())
                started[key] = e.sample;
        }

        for (const auto& [key, from] : started)
            spans.push_back ({ key, from, -1 });

        std::sort (spans.begin(), spans.end());
        return spans;
    }
}

TEST (MidiSchedule, NotesHandedOverBetweenTracksOnOneTickSoundAsTheirTracksWriteThem)
{
    // At 120 bpm and 480 ticks a quarter, tick 480 is 24000 samples at 48 kHz. Each track writes
    // its note-on before its note-off on the tick, so the order within a track cannot decide.
    const auto offByZeroVelocity = [] (int tick, int note) { return TrackEvent { tick, { 0x90, (juce::uint8) note, 0 } }; };
    const auto notes = [] (std::initializer_list<int> keys)
    {
        std::vector<Span> spans;

        for (const auto key : keys)
            spans.insert (spans.end(), { { key, 0, 24000 }, { key, 24000, 48000 } });

        std::sort (spans.begin(), spans.end());
        return spans;
    };
    const auto shortNote = std::llround (MidiSchedule::shortNoteSeconds * 48000.0);

    const struct
    {
        const char* name;
        std::vector<Track> tracks;
        std::vector<Span> spans;
    } rows[] = {
        { "two tracks exchange notes",
          { { noteOnAt (0, 74), noteOnAt (480, 72), noteOffAt (480, 74), noteOffAt (960, 72) },
            { noteOnAt (0, 72), noteOnAt (480, 74), noteOffAt (480, 72), noteOffAt (960, 74) } },
          notes ({ 72, 74 }) },
        { "three tracks hand notes round in a ring",
          { { noteOnAt (0, 72), noteOnAt (480, 76), noteOffAt (480, 72), noteOffAt (960, 76) },
            { noteOnAt (0, 76), noteOnAt (480, 79), noteOffAt (480, 76), noteOffAt (960, 79) },
            { noteOnAt (0, 79), noteOnAt (480, 72), noteOffAt (480, 79), noteOffAt (960, 72) } },
          notes ({ 72, 76, 79 }) },
        { "a tie to an earlier track, ended by velocity-0 note-ons",
          { { noteOnAt (480, 60), offByZeroVelocity (960, 60) }, { noteOnAt (0, 60), offByZeroVelocity (480, 60) } },
          notes ({ 60 }) },
        { "an off with nothing earlier to end, on another track than the note-on",
          { { noteOnAt (480, 60) }, { noteOffAt (480, 60) } },
          { { 60, 24000, 24000 + shortNote } } },
        { "a stray off on another track, the note ended later",
          { { noteOnAt (480, 60), noteOffAt (960, 60) }, { noteOffAt (480, 60) } },
          { { 60, 24000, 48000 } } },
        { "two tracks each end the other's note before starting their own",
          { { noteOffAt (480, 60), noteOnAt (480, 64) }, { noteOffAt (480, 64), noteOnAt (480, 60) } },
          { { 60, 24000, 24000 + shortNote }, { 64, 24000, 24000 + shortNote } } },
        { "offs with nothing earlier to end on two ticks, the later off needed by the later note",
          { { noteOnAt (480, 60), noteOnAt (960, 60) }, { noteOffAt (480, 60), noteOffAt (960, 60) } },
          { { 60, 24000, 24000 + shortNote }, { 60, 48000, 48000 + shortNote } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = schedule (midiFileBytes (1, 480, row.tracks), 48000.0);
        ASSERT_TRUE (result.hasValue()) << result.error().message;
        EXPECT_EQ (spansOf (result.value()), row.spans);
    }
}
