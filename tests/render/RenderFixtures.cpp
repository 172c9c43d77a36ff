/*
 * Builds Standard MIDI Files in memory, byte by byte, for tests to use as input. The event makers
 * return raw message bytes stamped with absolute ticks. A track chunk sorts them and turns the
 * ticks into deltas, and every chunk gets its type and length in front before the parts are
 * joined.
 */
#include "tests/render/RenderFixtures.h"

#include <algorithm>
#include <cstring>

namespace
{
    // The low seven bits come off first, so the groups are stored backwards and written from the
    // end: 960 splits into 0x40 and 7 and goes out as 87 40.
    void appendVariableLength (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        // Seven bits a byte, most significant group first, every byte but the last with bit 7 set.
        juce::uint8 groups[5];
        int count = 0;

        // The body runs at least once, so zero still gives one byte, 00.
        do
        {
            groups[count++] = static_cast<juce::uint8> (value & 0x7f);
            value >>= 7;
        } while (value != 0);

        while (--count >= 0)
            out.writeByte (static_cast<char> (groups[count] | (count > 0 ? 0x80 : 0)));
    }

    void appendBigEndian (juce::MemoryOutputStream& out, juce::uint32 value, int numBytes)
    {
        for (int i = numBytes - 1; i >= 0; --i)
            out.writeByte (static_cast<char> ((value >> (8 * i)) & 0xff));
    }
}

juce::MemoryBlock chunk (const char* type, const juce::MemoryBlock& content)
{
    juce::MemoryOutputStream out;
    out.write (type, 4);
    // The length counts the content only, not the eight bytes of type and length.
    appendBigEndian (out, static_cast<juce::uint32> (content.getSize()), 4);
    out << content;
    return out.getMemoryBlock();
}

juce::MemoryBlock headerChunk (int format, int numTracks, int division)
{
    juce::MemoryOutputStream content;
    appendBigEndian (content, static_cast<juce::uint32> (format), 2);
    appendBigEndian (content, static_cast<juce::uint32> (numTracks), 2);
    // The mask keeps the low 16 bits, so a negative division goes in as two's complement.
    appendBigEndian (content, static_cast<juce::uint32> (division) & 0xffff, 2);
    return chunk ("MThd", content.getMemoryBlock());
}

juce::MemoryBlock trackChunk (const Track& events, bool endOfTrack)
{
    auto track = events;
    // A stable sort keeps events on the same tick in the order the caller listed them.
    std::stable_sort (track.begin(), track.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

    juce::MemoryOutputStream body;
    int now = 0;

    for (const auto& event : track)
    {
        appendVariableLength (body, static_cast<juce::uint32> (event.tick - now));
        body.write (event.bytes.data(), event.bytes.size());
        now = event.tick;
    }

    if (endOfTrack)
    {
        appendVariableLength (body, 0);
        // The length is given because the last byte is zero and would end a C string early.
        body.write ("\xff\x2f\x00", 3);
    }

    return chunk ("MTrk", body.getMemoryBlock());
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock result;

    for (const auto& part : parts)
        result.append (part.getData(), part.getSize());

    return result;
}

juce::MemoryBlock midiFileBytes (int format, int division, const std::vector<Track>& tracks)
{
    auto bytes = headerChunk (format, static_cast<int> (tracks.size()), division);

    for (const auto& track : tracks)
    {
        const auto chunkBytes = trackChunk (track);
        bytes.append (chunkBytes.getData(), chunkBytes.getSize());
    }

    return bytes;
}

TrackEvent noteOnAt (int tick, int note, int channel)
{
    // Callers count channels from 1, the status byte from 0: channel 1 gives 0x90, channel 16
    // gives 0x9f.
    return { tick, { static_cast<juce::uint8> (0x90 | (channel - 1)), static_cast<juce::uint8> (note), 100 } };
}

TrackEvent noteOffAt (int tick, int note, int channel)
{
    return { tick, { static_cast<juce::uint8> (0x80 | (channel - 1)), static_cast<juce::uint8> (note), 64 } };
}

TrackEvent tempoAt (int tick, int microsecondsPerQuarter)
{
    const auto t = static_cast<juce::uint32> (microsecondsPerQuarter);
    // The tempo takes three bytes, high byte first: 500000 becomes 07 a1 20.
    return { tick, { 0xff, 0x51, 0x03, static_cast<juce::uint8> (t >> 16), static_cast<juce::uint8> (t >> 8), static_cast<juce::uint8> (t) } };
}

TrackEvent textAt (int tick, const char* text)
{
    // The length is written as a single byte, so the text must stay under 128 bytes.
    TrackEvent event { tick, { 0xff, 0x01, static_cast<juce::uint8> (std::strlen (text)) } };

    for (const auto* c = text; *c != 0; ++c)
        event.bytes.push_back (static_cast<juce::uint8> (*c));

    return event;
}
