#include "MidiSchedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    RenderError corrupt (const juce::String& message)
    {
        return { ExitCode::midiCorrupt, message };
    }

    RenderError interrupted()
    {
        return { ExitCode::interrupted, "was not read to its end: interrupted" };
    }

    /** Why a file's time division cannot be turned into seconds, or an empty string if it can. */
    juce::String problemWithTimeDivision (short timeFormat)
    {
        if (timeFormat == 0)
            return "its time division is 0 ticks per quarter note";

        // SMPTE timing: frames per second in the high byte (negated), ticks per frame in the low.
        if (timeFormat < 0 && (timeFormat & 0xff) == 0)
            return "its SMPTE time division has 0 ticks per frame";

        return {};
    }

    /** Asks the caller whether to stop, once every so many steps. */
    class StopCheck
    {
    public:
        explicit StopCheck (const MidiSchedule::StopRequest& request) : stopRequested (request) {}

        bool operator()()
        {
            if (++steps % MidiSchedule::eventsBetweenStopChecks == 0 && stopRequested != nullptr && stopRequested())
                stopped = true;

            return stopped;
        }

        bool hasStopped() const noexcept   { return stopped; }

    private:
        const MidiSchedule::StopRequest& stopRequested;
        size_t steps = 0;
        bool stopped = false;
    };

    /** Within each run of neighbours with the same key, moves the items that `goFirst` picks
        ahead of the others, each kind keeping its order (a stable partition of every run), in
        time proportional to the number of items, asking `stop` as it goes. False if stopped. */
    template <typename Item, typename KeyOf, typename GoesFirst>
    bool frontWithinRuns (std::vector<Item>& items, KeyOf keyOf, GoesFirst goFirst, StopCheck& stop)
    {
        std::vector<Item> result;
        result.reserve (items.size());

        for (size_t begin = 0; begin < items.size();)
        {
            const auto key = keyOf (items[begin]);
            auto end = begin;

            while (end < items.size() && keyOf (items[end]) == key)
                ++end;

            for (const auto first : { true, false })
            {
                for (auto i = begin; i < end; ++i)
                {
                    if (goFirst (items[i]) != first)
                        continue;

                    result.push_back (std::move (items[i]));

                    if (stop())
                        return false;
                }
            }

            begin = end;
        }

        items = std::move (result);
        return true;
    }

    /** Whether some run of neighbours with the same key has an item that `goFirst` picks after
        one it does not. */
    template <typename Item, typename KeyOf, typename GoesFirst>
    bool someRunIsOutOfOrder (const std::vector<Item>& items, KeyOf keyOf, GoesFirst goFirst)
    {
        for (size_t i = 1; i < items.size(); ++i)
            if (keyOf (items[i]) == keyOf (items[i - 1]) && goFirst (items[i]) && ! goFirst (items[i - 1]))
                return true;

        return false;
    }

    /** The bytes of a standard MIDI file, taken apart exactly as the framework's reader does it
        (a RIFF wrapper is stepped over, chunks other than tracks are skipped, running status is
        followed, and nothing may follow the last chunk), into tracks of messages stamped with
        their tick. */
    class FileReader
    {
    public:
        short format = 0;
        short timeFormat = 0;
        std::vector<std::vector<juce::MidiMessage>> tracks;

        /** False when the bytes are not a MIDI file (or the reading was stopped). */
        bool read (const juce::MemoryBlock& bytes, StopCheck& stop)
        {
            data = static_cast<const juce::uint8*> (bytes.getData());
            remaining = bytes.getSize();
            short numTracks = 0;

            if (! readHeader (numTracks))
                return false;

            for (int track = 0; track < numTracks; ++track)
            {
                juce::uint32 type = 0, size = 0;

                if (! readBigEndian (type) || ! readBigEndian (size) || remaining < size)
                    return false;

                if (type == juce::ByteOrder::bigEndianInt ("MTrk"))
                    tracks.push_back (readTrack (data, (int) size, stop));

                if (stop.hasStopped())
                    return false;

                data += size;
                remaining -= size;
            }

            return remaining == 0;
        }

    private:
        template <typename Integral>
        bool readBigEndian (Integral& value)
        {
            if (remaining < sizeof (Integral))
                return false;

            value = 0;

            for (size_t i = 0; i < sizeof (Integral); ++i)
                value = (Integral) ((value << 8) | data[i]);

            data += sizeof (Integral);
            remaining -= sizeof (Integral);
            return true;
        }

        bool readHeader (short& numTracks)
        {
            juce::uint32 chunk = 0;

            if (! readBigEndian (chunk))
                return false;

            // A RIFF file carries the MIDI file in one of its first eight words.
            if (chunk != juce::ByteOrder::bigEndianInt ("MThd"))
            {
                if (chunk != juce::ByteOrder::bigEndianInt ("RIFF"))
                    return false;

                for (int i = 0; chunk != juce::ByteOrder::bigEndianInt ("MThd"); ++i)
                    if (i == 8 || ! readBigEndian (chunk))
                        return false;
            }

            juce::uint32 headerLength = 0;
            juce::uint16 fileType = 0, trackCount = 0, division = 0;

            if (! readBigEndian (headerLength) || headerLength > remaining || ! readBigEndian (fileType) || fileType > 2
                || ! readBigEndian (trackCount) || (fileType == 0 && trackCount != 1) || ! readBigEndian (division))
                return false;

            format = (short) fileType;
            numTracks = (short) trackCount;
            timeFormat = (short) division;
            return true;
        }

        static std::vector<juce::MidiMessage> readTrack (const juce::uint8* bytes, int size, StopCheck& stop)
        {
            std::vector<juce::MidiMessage> messages;
            double tick = 0.0;
            juce::uint8 lastStatusByte = 0;

            while (size > 0 && ! stop())
            {
                const auto delay = juce::MidiMessage::readVariableLengthValue (bytes, size);

                if (! delay.isValid())
                    break;

                bytes += delay.bytesUsed;
                size -= delay.bytesUsed;
                tick += delay.value;

                if (size <= 0)
                    break;

                int used = 0;
                juce::MidiMessage message (bytes, size, used, lastStatusByte, tick);

                if (used <= 0)
                    break;

                bytes += used;
                size -= used;

                if ((*message.getRawData() & 0xf0) != 0xf0)
                    lastStatusByte = *message.getRawData();

                messages.push_back (std::move (message));
            }

            orderAsTheFrameworkDoes (messages, stop);
            return messages;
        }

        /**
            The framework sorts each track (stably, by tick, with note-offs before note-ons at the
            same tick), which only matters where a note-off follows a note-on at one tick. That
            order leaves other events at such a tick incomparable with both, so the outcome then
            depends on where the sort's merges fall, and only the framework's own sort of the whole
            track gives the same result. Without such other events, moving the note-offs to the
            front of their tick gives the one possible result, in time proportional to the track.
        */
        static void orderAsTheFrameworkDoes (std::vector<juce::MidiMessage>& messages, StopCheck& stop)
        {
            const auto tickOf = [] (const juce::MidiMessage& m) { return m.getTimeStamp(); };
            const auto isNoteOff = [] (const juce::MidiMessage& m) { return m.isNoteOff(); };
            bool needsSort = false, needsWholeSort = false;

            for (auto group = messages.begin(); group != messages.end() && ! needsWholeSort;)
            {
                const auto tick = group->getTimeStamp();
                bool noteOnSeen = false, inverted = false, other = false;

                for (; group != messages.end() && group->getTimeStamp() == tick; ++group)
                {
                    inverted = inverted || (noteOnSeen && group->isNoteOff());
                    noteOnSeen = noteOnSeen || group->isNoteOn();
                    other = other || ! (group->isNoteOn() || group->isNoteOff());
                }

                needsSort = needsSort || inverted;
                needsWholeSort = inverted && other;
            }

            if (needsWholeSort)
                sortAsTheFrameworkDoes (messages, stop);
            else if (needsSort)
                frontWithinRuns (messages, tickOf, isNoteOff, stop);
        }

        /** The framework's sort of a track, done on small keys that compare exactly as the
            messages do (so the same sort gives the same order, in a fraction of the time), then
            applied to the messages. */
        static void sortAsTheFrameworkDoes (std::vector<juce::MidiMessage>& messages, StopCheck& stop)
        {
            enum Kind : juce::uint8 { noteOff, noteOn, other };

            struct Key
            {
                juce::uint32 tick;    // the rank of the message's tick in the track
                juce::uint32 index;
                Kind kind;
            };

            std::vector<Key> keys;
            keys.reserve (messages.size());
            juce::uint32 tick = 0;

            for (size_t i = 0; i < messages.size(); ++i)
            {
                if (i > 0 && messages[i].getTimeStamp() != messages[i - 1].getTimeStamp())
                    ++tick;

                keys.push_back ({ tick, (juce::uint32) i, messages[i].isNoteOff() ? noteOff : messages[i].isNoteOn() ? noteOn : other });
            }

            std::stable_sort (keys.begin(), keys.end(), [] (const Key& a, const Key& b)
            {
                if (a.tick != b.tick)
                    return a.tick < b.tick;

                return a.kind == noteOff && b.kind == noteOn;
            });

            std::vector<juce::MidiMessage> sorted;
            sorted.reserve (messages.size());

            for (const auto& key : keys)
            {
                sorted.push_back (std::move (messages[key.index]));

                if (stop())
                    return;
            }

            messages = std::move (sorted);
        }

        const juce::uint8* data = nullptr;
        size_t remaining = 0;
    };

    /**
        Ticks to seconds over the tempo map of all tracks, with the same arithmetic as the
        framework's conversion: the time at each point where the map has an event (a tempo or a
        time signature) is summed up once, and an event's time is the sum at the last such point
        before it plus the ticks since, at the tempo in force there.
    */
    class TickClock
    {
    public:
        TickClock (const std::vector<std::vector<juce::MidiMessage>>& tracks, short timeFormat)
            : format (timeFormat)
        {
            if (format < 0)
                return;

            struct MapEvent { double tick; const juce::MidiMessage* message; };
            std::vector<MapEvent> map;

            for (const auto& track : tracks)
                for (const auto& message : track)
                    if (message.isTempoMetaEvent() || message.isTimeSignatureMetaEvent())
                        map.push_back ({ message.getTimeStamp(), &message });

            // Tempo events before time signatures at the same tick, each kind in track order.
            std::stable_sort (map.begin(), map.end(), [] (const MapEvent& a, const MapEvent& b)
            {
                if (a.tick != b.tick)
                    return a.tick < b.tick;

                return a.message->isTempoMetaEvent() && ! b.message->isTempoMetaEvent();
            });

            const auto tickLength = 1.0 / (format & 0x7fff);
            auto secondsPerTick = 0.5 * tickLength;   // 120 bpm until a tempo event says otherwise
            double seconds = 0.0, lastTick = 0.0;

            for (size_t i = 0; i < map.size();)
            {
                const auto tick = map[i].tick;
                seconds += (tick - lastTick) * secondsPerTick;
                lastTick = tick;

                // The last tempo at this tick is the one in force after it.
                for (; i < map.size() && map[i].tick == tick; ++i)
                    if (map[i].message->isTempoMetaEvent())
                        secondsPerTick = tickLength * map[i].message->getTempoSecondsPerQuarterNote();

                points.push_back ({ tick, seconds, secondsPerTick });
            }

            initialSecondsPerTick = 0.5 * tickLength;
        }

        double secondsAt (double tick) const noexcept
        {
            if (format < 0)
                return tick / (-(format >> 8) * (format & 0xff));

            // The last point strictly before the tick.
            const auto after = std::lower_bound (points.begin(), points.end(), tick,
                                                 [] (const Point& p, double t) { return p.tick < t; });

            if (after == points.begin())
                return tick * initialSecondsPerTick;

            const auto& point = *(after - 1);
            return point.seconds + (tick - point.tick) * point.secondsPerTick;
        }

    private:
        struct Point
        {
            double tick, seconds, secondsPerTick;
        };

        short format;
        double initialSecondsPerTick = 0.0;
        std::vector<Point> points;
    };

    /** A sample position, held at the largest one for times too far out to count. */
    juce::int64 sampleAt (double seconds, double sampleRate)
    {
        const auto position = seconds * sampleRate;
        return position < 9.0e18 ? juce::jmax<juce::int64> (0, std::llround (position)) : std::numeric_limits<juce::int64>::max();
    }
}

Expected<MidiSchedule> MidiSchedule::load (const juce::File& file, double sampleRate, const StopRequest& stopRequested)
{
    const auto name = "'" + file.getFullPathName() + "'";

    if (file.isDirectory())
        return RenderError { ExitCode::midiUnreadable, "cannot read MIDI file " + name + ": it is a folder" };

    if (! file.existsAsFile())
        return RenderError { ExitCode::midiUnreadable, "MIDI file " + name + " does not exist" };

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return RenderError { ExitCode::midiUnreadable, "cannot read MIDI file " + name + ": "
                                                       + stream.getStatus().getErrorMessage() };

    auto schedule = read (stream, sampleRate, stopRequested);

    if (! schedule)
        return RenderError { schedule.error().code, "MIDI file " + name + " " + schedule.error().message };

    return schedule;
}

Expected<MidiSchedule> MidiSchedule::read (juce::InputStream& stream, double sampleRate, const StopRequest& stopRequested)
{
    // The framework's reader takes at most 200 MB, and so does this one.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, 200 * 1024 * 1024);

    StopCheck stop (stopRequested);
    FileReader file;

    // Missing note-offs are not invented: the synthesiser already ends a note that starts again.
    if (! file.read (bytes, stop))
        return stop.hasStopped() ? interrupted() : corrupt ("is not a valid standard MIDI file (bad header or truncated track)");

    bytes.reset();

    if (file.format == 2)
        return corrupt ("is format 2 (independent patterns), which cannot be rendered as one piece");

    if (const auto problem = problemWithTimeDivision (file.timeFormat); problem.isNotEmpty())
        return corrupt ("cannot be timed: " + problem);

    const TickClock clock (file.tracks, file.timeFormat);

    // Each track's channel events are in time order, so merging the tracks by position (earlier
    // tracks first on a tie) puts all of them in time order, as a stable sort by position would.
    struct Cursor
    {
        size_t track, index;
    };

    std::vector<std::vector<ScheduledEvent>> scheduled (file.tracks.size());
    std::vector<double> lastSeconds (file.tracks.size(), 0.0);

    for (size_t t = 0; t < file.tracks.size(); ++t)
    {
        scheduled[t].reserve (file.tracks[t].size());

        for (auto& message : file.tracks[t])
        {
            if (message.isMetaEvent())
                continue;

            if (stop())
                return interrupted();

            const auto seconds = clock.secondsAt (message.getTimeStamp());
            message.setTimeStamp (seconds);
            lastSeconds[t] = seconds;
            scheduled[t].push_back ({ sampleAt (seconds, sampleRate), std::move (message) });
        }

        file.tracks[t] = {};
    }

    MidiSchedule schedule;
    schedule.lastEventSeconds = lastSeconds.empty() ? 0.0 : *std::max_element (lastSeconds.begin(), lastSeconds.end());

    size_t total = 0;

    for (const auto& track : scheduled)
        total += track.size();

    schedule.events.reserve (total);

    const auto later = [&scheduled] (const Cursor& a, const Cursor& b)
    {
        const auto sa = scheduled[a.track][a.index].sample, sb = scheduled[b.track][b.index].sample;
        return sa != sb ? sa > sb : a.track > b.track;
    };

    std::vector<Cursor> heads;

    for (size_t t = 0; t < scheduled.size(); ++t)
        if (! scheduled[t].empty())
            heads.push_back ({ t, 0 });

    std::make_heap (heads.begin(), heads.end(), later);

    while (! heads.empty())
    {
        if (stop())
            return interrupted();

        std::pop_heap (heads.begin(), heads.end(), later);
        auto& head = heads.back();
        schedule.events.push_back (std::move (scheduled[head.track][head.index]));

        if (++head.index < scheduled[head.track].size())
            std::push_heap (heads.begin(), heads.end(), later);
        else
            heads.pop_back();
    }

    // On one sample, note-offs go first, each kind keeping its order.
    const auto sampleOf = [] (const ScheduledEvent& e) { return e.sample; };
    const auto isNoteOff = [] (const ScheduledEvent& e) { return e.message.isNoteOff(); };

    if (someRunIsOutOfOrder (schedule.events, sampleOf, isNoteOff) && ! frontWithinRuns (schedule.events, sampleOf, isNoteOff, stop))
        return interrupted();

    return schedule;
}

juce::int64 MidiSchedule::getLastEventSample() const noexcept
{
    return events.empty() ? 0 : events.back().sample;
}

size_t MidiSchedule::firstEventFrom (juce::int64 sample) const noexcept
{
    return (size_t) (std::lower_bound (events.begin(), events.end(), sample,
                                       [] (const ScheduledEvent& e, juce::int64 s) { return e.sample < s; })
                     - events.begin());
}

void MidiSchedule::addEvents (juce::MidiBuffer& midi, size_t first, size_t last, juce::int64 blockStart) const
{
    // The framework's addEvent looks for its place from the start of the buffer, which makes a
    // block of many events quadratic. Each event is encoded alone by the framework here, then
    // its bytes are appended: the events are in time order, so appending keeps the buffer's order.
    juce::MidiBuffer one;

    for (auto i = first; i < last; ++i)
    {
        one.clear();
        one.addEvent (events[i].message, (int) (events[i].sample - blockStart));
        midi.data.addArray (one.data);
    }
}
