#!/usr/bin/env python3
"""Writes the demo phrase: a standard MIDI file (format 0, one track, 480 ticks per quarter note)
with four bars of chords, a bass line and a legato melody at 100 beats per minute (9.6 seconds).

At most seven notes sound at once, so the synth's eight voices keep room for the releases.

Usage: make_demo_phrase.py [output.mid]   (default: resources/demo_phrase.mid in the repository)
"""

import struct
import sys
from pathlib import Path

TICKS_PER_QUARTER = 480
BEATS_PER_MINUTE = 100
OVERLAP = 0.1  # beats by which a melody note outlasts the start of the next (legato)

# (first beat, length in beats, notes): chords struck every two beats, released just before the next.
CHORDS = [
    (0, 1.9, [57, 60, 64]),       # A minor
    (2, 1.9, [57, 60, 64]),
    (4, 1.9, [57, 60, 65]),       # F major
    (6, 1.9, [57, 60, 65]),
    (8, 1.9, [55, 60, 64]),       # C major
    (10, 1.9, [55, 60, 64]),
    (12, 1.9, [55, 59, 62]),      # G major
    (14, 2.0, [55, 60, 64, 67]),  # C major, held to the end
]

BASS = [(0, 1.9, 45), (2, 1.9, 45), (4, 1.9, 41), (6, 1.9, 41),
        (8, 1.9, 48), (10, 1.9, 43), (12, 1.9, 43), (14, 2.0, 36)]

# (first beat, beats until the next note, note)
MELODY = [
    (0, 1, 76), (1, 0.5, 74), (1.5, 0.5, 72), (2, 1, 71), (3, 1, 72),
    (4, 1.5, 69), (5.5, 0.5, 72), (6, 1, 77), (7, 1, 76),
    (8, 0.5, 76), (8.5, 0.5, 74), (9, 1, 72), (10, 1.5, 79), (11.5, 0.5, 76),
    (12, 1, 74), (13, 1, 71), (14, 2, 72),
]


def ticks(beats):
    return round(beats * TICKS_PER_QUARTER)


def variable_length(value):
    """A MIDI variable-length quantity: 7 bits a byte, most significant first."""
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def note_events():
    """(tick, order, bytes) for every note-on and note-off; note-offs sort first at a tick."""
    notes = []
    for start, length, chord in CHORDS:
        notes += [(start, length, note, 72) for note in chord]
    notes += [(start, length, note, 84) for start, length, note in BASS]
    for index, (start, length, note) in enumerate(MELODY):
        # A repeated pitch cannot overlap itself: the first note-off would end both notes.
        following = MELODY[index + 1][2] if index + 1 < len(MELODY) else note
        notes.append((start, length + OVERLAP if following != note else length, note, 100))

    events = []
    for start, length, note, velocity in notes:
        events.append((ticks(start), 1, bytes([0x90, note, velocity])))
        events.append((ticks(start + length), 0, bytes([0x80, note, 64])))
    return sorted(events)


def track_data():
    tempo = 60_000_000 // BEATS_PER_MINUTE
    meta = [
        (0, b"\xff\x03" + variable_length(11) + b"Demo phrase"),
        (0, b"\xff\x58\x04\x04\x02\x18\x08"),               # 4/4
        (0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),    # microseconds per quarter note
    ]
    events = meta + [(tick, data) for tick, _, data in note_events()]

    body = bytearray()
    now = 0
    for tick, data in events:
        body += variable_length(tick - now) + data
        now = tick
    body += variable_length(0) + b"\xff\x2f\x00"            # end of track, at the last note-off
    return bytes(body)


def midi_file():
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER)
    track = track_data()
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def most_notes_at_once():
    starts_and_ends = sorted((tick, 1 if order else -1) for tick, order, _ in note_events())
    sounding = peak = 0
    for _, change in starts_and_ends:
        sounding += change
        peak = max(peak, sounding)
    return peak


def main():
    default = Path(__file__).resolve().parents[2] / "resources" / "demo_phrase.mid"
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    target.write_bytes(midi_file())
    seconds = 16 * 60 / BEATS_PER_MINUTE
    print(f"wrote {target}: {seconds:.1f} s, at most {most_notes_at_once()} notes at once")


if __name__ == "__main__":
    main()
