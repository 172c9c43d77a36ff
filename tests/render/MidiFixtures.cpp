/*
 * Builds small MIDI files in memory and states what reading and rendering each of them must give.
 * Many are variations on one plain file of two tracks: an entry adds an event to a track, puts
 * other chunks around the tracks, or wraps or cuts the finished bytes, and often still expects the
 * plain file's notes and audio. Events are gathered into tracks, tracks into chunks, and chunks
 * into a file, and midiFixtures builds the whole list anew at each call.
 */
#include "tests/render/MidiFixtures.h"

namespace
{
    juce::MemoryBlock bytesOf (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (const auto value : values)
        {
            const auto byte = static_cast<juce::uint8> (value);
            block.append (&byte, 1);
        }

        return block;
    }

    // The bytes are taken as given, with no check that they make a whole MIDI event, which is how
    // malformed events get into a track. The tick counts from the start of the track, not from the
    // event before.
    TrackEvent raw (int tick, std::initializer_list<int> values)
    {
        TrackEvent event { tick, {} };

        for (const auto value : values)
            event.bytes.push_back (static_cast<juce::uint8> (value));

        return event;
    }

    // Works on its own copy, so the shared first and second stay as they are. The events go at the
    // end whatever their ticks: one at tick 480 added to first lands behind the note-off at 960,
    // so the order of the vector is not the order in time.
    Track with (Track track, std::initializer_list<TrackEvent> events)
    {
        track.insert (track.end(), events);
        return track;
    }

    // The plain file: at 120 bpm and 480 ticks a quarter, C4 from 0.5 to 1 s on the first track
    // (with the tempo), E4 from 1.5 to 2 s on the second.
    const Track first { tempoAt (0, 500000), noteOnAt (480, 60), noteOffAt (960, 60) };
    // This track has no tempo of its own and is timed by the one on the first. Tick 1440 is three
    // quarter notes of 0.5 s each, so 1.5 s.
    const Track second { noteOnAt (1440, 64), noteOffAt (1920, 64) };
    // Worked out by hand from the ticks and the tempo above, so a change to either track has to be
    // made here too.
    const std::vector<SoundingNote> plainNotes { { 0.5, 1.0 }, { 1.5, 2.0 } };

    juce::MemoryBlock plainFile()
    {
        return midiFileBytes (1, 480, { first, second });
    }

    /** A RIFF chunk: its length little-endian, its content padded to an even size. */
    juce::MemoryBlock riffChunk (const char* type, const juce::MemoryBlock& content)
    {
        juce::MemoryOutputStream out;
        out.write (type, 4);
        out.writeInt ((int) content.getSize());
        out << content;

        // The padding is not counted in the length already written: 3 bytes of content give a
        // length of 3 with 4 bytes after it. A reader has to round the length up to find the next
        // chunk.
        if (content.getSize() % 2 != 0)
            out.writeByte (0);

        return out.getMemoryBlock();
    }

    /** The plain file in an RMID file, with INFO lists before and after it. */
    juce::MemoryBlock rmidFile()
    {
        // The 5 bytes of the title take in its closing zero, so this inner chunk is padded as
        // well: 8 + 5 + 1 = 14 bytes, and with the 4 of INFO the list holds 18.
        const auto info = riffChunk ("LIST", joined ({ juce::MemoryBlock ("INFO", 4), riffChunk ("INAM", juce::MemoryBlock ("Tune", 5)) }));
        const auto content = joined ({ juce::MemoryBlock ("RMID", 4), info, riffChunk ("data", plainFile()), info });
        return riffChunk ("RIFF", content);
    }

    /** The plain file in an RMID file after a chunk of odd length, which is padded to an even one. */
    juce::MemoryBlock rmidFileWithOddChunk()
    {
        // The padded chunk takes 8 + 3 + 1 = 12 bytes, so the data chunk starts at byte 24 of the
        // file. Skipping by the bare length would look for it at byte 23.
        const auto content = joined ({ juce::MemoryBlock ("RMID", 4), riffChunk ("DISP", juce::MemoryBlock ("abc", 3)), riffChunk ("data", plainFile()) });
        return riffChunk ("RIFF", content);
    }

    /** The plain file with 32767 empty tracks between its two. */
    juce::MemoryBlock manyTracksFile()
    {
        juce::MemoryOutputStream out;
        // The count must match the chunks that follow: 32767 empty tracks and the two with notes.
        // It fits 16 bits unsigned, but read as a signed number it would be -32767.
        out << headerChunk (1, 32769, 480) << trackChunk (first);

        for (int i = 0; i < 32767; ++i)
            out << trackChunk ({});

        // Coming last, this track's note is heard only if the reader gets through all the empty
        // ones.
        out << trackChunk (second);
        return out.getMemoryBlock();
    }

    // The length in the track's header is left alone, so the track claims more bytes than are
    // there. For the plain file, 9 bytes are the last note-off with its two-byte delta time (5)
    // and the end-of-track event (4). numBytes must not exceed the size, as the unsigned
    // subtraction would wrap round.
    juce::MemoryBlock cutShort (const juce::MemoryBlock& bytes, size_t numBytes)
    {
        return { bytes.getData(), bytes.getSize() - numBytes };
    }
}

std::vector<MidiFixture> midiFixtures()
{
    const auto plain = plainFile();
    const auto header = headerChunk (1, 2, 480);
    const auto karaoke = chunk ("XFIH", juce::MemoryBlock ("words and more", 14));

    // The first track ending in the running status of note-ons, for a second track that leans on it.
    const Track endsInNoteOns { tempoAt (0, 500000), noteOnAt (480, 60), raw (960, { 0x90, 60, 0 }) };

    // An empty last member means that there is no plain file to compare with, and the levels alone
    // are checked. The track that leans on the running status of the one before is expected to
    // play, as its counterpart spells out the 0x90. Where the first track is lost, its tempo goes
    // too, but the default of 120 bpm is the same, so the second still starts at 1.5 s. At 1
    // microsecond a quarter, 480 ticks last 0.048 samples at 48 kHz, so the later events fall on
    // 0.5 s, just as with tempo 0.
    return {
        // Valid files that real tools write.
        { "a chunk of another type before the tracks", joined ({ header, karaoke, trackChunk (first), trackChunk (second) }), plainNotes, 0, plain },
        { "a chunk of another type between the tracks", joined ({ header, trackChunk (first), karaoke, trackChunk (second) }), plainNotes, 0, plain },
        { "a chunk of another type after the tracks", joined ({ plain, karaoke }), plainNotes, 0, plain },
        { "a header longer than 6 bytes",
          joined ({ chunk ("MThd", bytesOf ({ 0, 1, 0, 2, 0x01, 0xe0, 0, 0, 0, 0 })), trackChunk (first), trackChunk (second) }), plainNotes, 0, plain },
        { "a Ctrl-Z after the last chunk", joined ({ plain, bytesOf ({ 0x1a }) }), plainNotes, 0, plain },
        { "padding after the last chunk", joined ({ plain, juce::MemoryBlock (100, true) }), plainNotes, 0, plain },
        { "an RMID file with INFO lists", rmidFile(), plainNotes, 0, plain },
        { "an RMID file with a chunk of odd length before its data", rmidFileWithOddChunk(), plainNotes, 0, plain },
        { "more than 32767 tracks", manyTracksFile(), plainNotes, 0, plain },
        { "an escape event after a note", midiFileBytes (1, 480, { with (first, { raw (480, { 0xf7, 0x02, 0x40, 0x7f }) }), second }), plainNotes, 0, plain },
        { "a system-exclusive message in two packets",
          midiFileBytes (1, 480, { with (first, { raw (100, { 0xf0, 0x03, 0x43, 0x12, 0x00 }), raw (200, { 0xf7, 0x04, 0x43, 0x12, 0x00, 0xf7 }) }), second }),
          plainNotes, 0, plain },

        // Malformed events, skipped with a warning; the rest of the track plays.
        { "a track that starts in the running status of the one before",
          midiFileBytes (1, 480, { endsInNoteOns, { raw (1440, { 64, 100 }), raw (1920, { 64, 0 }) } }), plainNotes, 1,
          midiFileBytes (1, 480, { endsInNoteOns, { raw (1440, { 0x90, 64, 100 }), raw (1920, { 64, 0 }) } }) },
        { "a tempo event of one byte", midiFileBytes (1, 480, { with (first, { raw (0, { 0xff, 0x51, 0x01, 0x07 }) }), second }), plainNotes, 1, plain },
        { "an event cut short by a status byte", midiFileBytes (1, 480, { first, with (second, { raw (1000, { 0x90, 0x3e, 0xb0, 0x07, 0x64 }) }) }), plainNotes,
          1, midiFileBytes (1, 480, { first, with (second, { raw (1000, { 0xb0, 0x07, 0x64 }) }) }) },
        { "a real-time message in a track", midiFileBytes (1, 480, { first, with (second, { raw (1000, { 0xf8 }) }) }), plainNotes, 1, plain },
        { "a meta event longer than its track",
          joined ({ header, trackChunk (first), trackChunk (with (second, { raw (1930, { 0xff, 0x01, 0x81, 0x48, 'a', 'b', 'c' }) }), false) }), plainNotes, 1,
          plain },
        { "a delta time that does not end",
          joined ({ header, trackChunk (first), trackChunk ({ noteOnAt (1440, 64), raw (1920, { 0x80, 64, 64, 0xff, 0xff, 0xff, 0xff, 0xff }) }, false) }),
          plainNotes, 1, plain },
        { "a file that ends inside a track (the last note-off lost)", cutShort (plain, 9), { { 0.5, 1.0 }, { 1.5, 100.0 } }, 1, {} },
        { "a first track that starts with a data byte",
          midiFileBytes (1, 480, { with ({ raw (0, { 60, 100 }) }, { tempoAt (0, 500000), noteOnAt (480, 60), noteOffAt (960, 60) }), second }),
          { { 1.5, 2.0 } },
          1,
          {} },
        { "drop-frame timing (-29 frames a second)",
          midiFileBytes (0, ((-29 & 0xff) << 8) | 4, { { noteOnAt (0, 60), noteOffAt (1199, 60) } }),
          { { 0.0, 1199 * 1001.0 / 120000.0 } },
          0,
          {} },

        // Events on one instant, in the order a musician reads them.
        { "a note-on and its note-off on one tick",
          midiFileBytes (0, 480, { { noteOnAt (480, 38), noteOffAt (480, 38), noteOnAt (960, 60), noteOffAt (1440, 60) } }),
          { { 0.5, 0.5 }, { 1.0, 1.5 } },
          0,
          {} },
        { "a note-on and its velocity-0 note-off on one tick",
          midiFileBytes (0, 480, { { noteOnAt (480, 38), raw (480, { 0x90, 38, 0 }), noteOnAt (960, 60), noteOffAt (1440, 60) } }),
          { { 0.5, 0.5 }, { 1.0, 1.5 } },
          0,
          {} },
        { "a grace note before the main note",
          midiFileBytes (0, 480, { { noteOnAt (480, 62), noteOffAt (480, 62), noteOnAt (480, 60), noteOffAt (960, 60) } }),
          { { 0.5, 0.5 }, { 0.5, 1.0 } },
          0,
          {} },
        { "a pedal pressed on the tick of a note-off",
          midiFileBytes (0, 480, { { noteOnAt (480, 60), raw (960, { 0xb0, 64, 127 }), noteOffAt (960, 60), raw (1920, { 0xb0, 64, 0 }) } }),
          { { 0.5, 2.0 } },
          0,
          {} },
        { "tempo 0 from the middle on",
          midiFileBytes (0, 480,
                         { { tempoAt (0, 500000), noteOnAt (0, 60), tempoAt (480, 0), noteOnAt (960, 62), noteOffAt (1440, 62), noteOffAt (1920, 60) } }),
          { { 0.0, 0.5 }, { 0.5, 0.5 } },
          0,
          {} },
        { "tempo 1 microsecond from the middle on",
          midiFileBytes (0, 480,
                         { { tempoAt (0, 500000), noteOnAt (0, 60), tempoAt (480, 1), noteOnAt (960, 62), noteOffAt (1440, 62), noteOffAt (1920, 60) } }),
          { { 0.0, 0.5 }, { 0.5, 0.5 } },
          0,
          {} },
        { "a tie across tracks, the note-off on the later track",
          midiFileBytes (1, 480, { { noteOnAt (960, 60), noteOffAt (1440, 60) }, { noteOnAt (480, 60), noteOffAt (960, 60) } }),
          { { 0.5, 1.5 } },
          0,
          {} },
        { "a tie across tracks, the note-off on the earlier track",
          midiFileBytes (1, 480, { { noteOnAt (480, 60), noteOffAt (960, 60) }, { noteOnAt (960, 60), noteOffAt (1440, 60) } }),
          { { 0.5, 1.5 } },
          0,
          {} },
    };
}
