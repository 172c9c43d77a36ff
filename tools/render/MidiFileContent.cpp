#include "tools/render/MidiFileContent.h"

#include <algorithm>
#include <cstring>

namespace
{
    using Bytes = const juce::uint8*;

    RenderError corrupt (const juce::String& why)
    {
        return { ExitCode::midiCorrupt, why };
    }

    bool hasType (Bytes data, const char* type)
    {
        return std::memcmp (data, type, 4) == 0;
    }

    /** A chunk's content: where it starts in the file, and how much of it the file holds. */
    struct Chunk
    {
        size_t offset = 0, size = 0;
        bool cutShort = false;
    };

    /** The chunk whose 8-byte header is at `offset`, in bytes that end at `end`. Its length is
        big-endian in a MIDI file, little-endian in a RIFF file. */
    Chunk chunkAt (Bytes data, size_t offset, size_t end, juce::uint32 (*readLength) (const void*))
    {
        const auto stated = (size_t) readLength (data + offset + 4);
        return { offset + 8, juce::jmin (stated, end - offset - 8), stated > end - offset - 8 };
    }

    /** Where the MIDI file is: all the bytes, or an RMID file's "data" chunk. */
    std::optional<Chunk> midiFileIn (Bytes data, size_t size)
    {
        if (size < 12 || ! hasType (data, "RIFF") || ! hasType (data + 8, "RMID"))
            return Chunk { 0, size };

        // RIFF chunks are padded to an even length.
        for (auto chunk = Chunk { 12 }; chunk.offset + chunk.size + 8 <= size; chunk.offset += chunk.size % 2)
        {
            const auto header = chunk.offset + chunk.size;
            chunk = chunkAt (data, header, size, juce::ByteOrder::littleEndianInt);

            if (hasType (data + header, "data"))
                return chunk;
        }

        return {};
    }

    /** Reads one track chunk into `content`. `status` comes in as the running status the track
        before ended with, and goes out as this track's. */
    void readTrack (Bytes file, const Chunk& chunk, int track, juce::uint8& status, MidiFileContent& content, StopCheck& stop)
    {
        const auto* data = file + chunk.offset;
        const auto size = chunk.size;
        const auto number = [&] (size_t at)
        {
            return at < size ? juce::MidiMessage::readVariableLengthValue (data + at, (int) juce::jmin<size_t> (size - at, 4))
                             : juce::MidiMessage::VariableLengthValue();
        };
        const auto warn = [&] (size_t at, const juce::String& what)
        { content.warn ("track " + juce::String (track) + ", byte " + juce::String ((juce::int64) (chunk.offset + at)) + ": " + what); };
        const auto carried = std::exchange (status, juce::uint8());
        std::vector<juce::MidiMessage> events;
        juce::int64 tick = 0;
        bool atCutEvent = false;   // reading goes on at a status byte that cut the event before it short

        if (chunk.cutShort)
            warn (size, "the file ends before this track does; what is there is read");

        for (size_t at = 0; at < size && ! stop();)
        {
            if (! std::exchange (atCutEvent, false))
            {
                const auto delta = number (at);

                if (! delta.isValid())
                {
                    warn (at, "a delta time runs past the track or over four bytes; the rest of the track is skipped");
                    break;
                }

                tick += delta.value;

                if ((at += (size_t) delta.bytesUsed) == size)
                    break;
            }

            const auto start = at;
            const auto runsPast = [&] { warn (start, "an event runs past the end of the track; the rest of the track is skipped"); };

            if (data[at] == 0xf0 || data[at] == 0xf7)
            {
                // A system-exclusive packet or an escape, skipped by its length: the framework reads
                // it up to an F7 byte, or as a single byte.
                const auto length = number (at + 1);
                at += 1 + (size_t) length.bytesUsed + (size_t) length.value;

                if (length.isValid() && at <= size)
                    continue;

                runsPast();
                break;
            }

            if (data[at] < 0x80 && status == 0 && carried != 0)
            {
                warn (at,
                      "the track starts in running status, which does not carry over between tracks; the status " + juce::String::toHexString (carried)
                          + " of the track before is used");
                status = carried;
            }

            int used = 0;
            const juce::MidiMessage message (data + at, (int) (size - at), used, status, (double) tick);

            if (used <= 0)
            {
                warn (at, "a data byte where an event should start, with no status before it; the rest of the track is skipped");
                break;
            }

            at += (size_t) used;
            const auto first = message.getRawData()[0];

            if (first == 0xff)
            {
                // The framework cuts a meta event short at the end of the track without a word.
                const auto length = number (start + 2);

                if (! length.isValid() || at - start < 2 + (size_t) length.bytesUsed + (size_t) length.value)
                {
                    runsPast();
                    break;
                }

                if (message.isEndOfTrackMetaEvent())
                    break;

                if (message.isTempoMetaEvent() && length.value != 3)
                    warn (start, "a tempo event whose length is " + juce::String (length.value) + " instead of 3 is skipped");
                else if (message.isTempoMetaEvent())
                    content.tempoChanges.push_back ({ tick, message.getTempoSecondsPerQuarterNote() });
                else if (message.isTimeSignatureMetaEvent())
                    content.tempoChanges.push_back ({ tick, {} });

                continue;
            }

            if (first >= 0xf0)
            {
                warn (start, "a system message (" + juce::String::toHexString (first) + "), which has no place in a file, is skipped");
                continue;
            }

            // A channel message. The framework takes what follows its status as its data, even
            // where a byte from 0x80 up starts the next event, or the track ends first.
            status = first;
            const auto dataStart = start + (data[start] >= 0x80 ? 1u : 0u);
            const auto cut = (size_t) (std::find_if (data + dataStart, data + at, [] (juce::uint8 b) { return b >= 0x80; }) - data);

            if (cut < at)
            {
                warn (start, "an event cut short by the status byte at byte " + juce::String ((juce::int64) (chunk.offset + cut)) + " is skipped");
                at = cut;
                atCutEvent = true;
                continue;
            }

            if (at - dataStart < (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (first) - 1)
            {
                warn (start, "an event cut short by the end of the track is skipped");
                break;
            }

            events.push_back (message);
        }

        content.tracks.push_back (std::move (events));
    }
}

void MidiFileContent::warn (const juce::String& warning)
{
    if (warnings.size() < maximumWarnings)
        warnings.add (warning);
    else
        ++unlistedWarnings;
}

Expected<MidiFileContent> MidiFileContent::read (const juce::MemoryBlock& bytes, StopCheck& stop)
{
    const auto* data = static_cast<Bytes> (bytes.getData());
    const auto smf = midiFileIn (data, bytes.getSize());

    if (! smf.has_value())
        return corrupt ("is an RMID file without a \"data\" chunk");

    if (smf->size < 14 || ! hasType (data + smf->offset, "MThd") || juce::ByteOrder::bigEndianInt (data + smf->offset + 4) < 6)
        return corrupt ("is not a standard MIDI file: it does not start with a whole MIDI header");

    // The header is read by its stated length; chunks of other types are skipped, and whatever
    // follows the last track is left alone.
    const auto end = smf->offset + smf->size;
    const auto header = chunkAt (data, smf->offset, end, juce::ByteOrder::bigEndianInt);
    MidiFileContent content;
    content.format = juce::ByteOrder::bigEndianShort (data + header.offset);
    const int numTracks = juce::ByteOrder::bigEndianShort (data + header.offset + 2);
    content.timeDivision = (short) juce::ByteOrder::bigEndianShort (data + header.offset + 4);

    if (header.cutShort)
        return corrupt ("is cut short inside its header");

    if (content.format > 1 || (content.format == 0 && numTracks != 1))
        return corrupt (content.format == 2 ? "is format 2 (independent patterns), which cannot be rendered as one piece"
                                            : "is not a format 0 or 1 standard MIDI file (format " + juce::String (content.format) + " with "
                                + juce::String (numTracks) + " tracks)");

    // SMPTE timing: frames per second in the high byte (negated), ticks per frame in the low.
    if (content.timeDivision == 0 || (content.timeDivision < 0 && (content.timeDivision & 0xff) == 0))
        return corrupt ("cannot be timed: its time division has no ticks");

    juce::uint8 status = 0;

    for (auto chunk = header; (int) content.tracks.size() < numTracks && chunk.offset + chunk.size + 8 <= end && ! stop.hasStopped();)
    {
        const auto type = chunk.offset + chunk.size;
        chunk = chunkAt (data, type, end, juce::ByteOrder::bigEndianInt);

        if (hasType (data + type, "MTrk"))
            readTrack (data, chunk, (int) content.tracks.size() + 1, status, content, stop);
    }

    if (stop.hasStopped())
        return RenderError { ExitCode::interrupted, "was not read to its end: interrupted" };

    if ((int) content.tracks.size() < numTracks)
        content.warn ("the header announces " + juce::String (numTracks) + " tracks, but the file holds " + juce::String ((int) content.tracks.size()));

    return content;
}
