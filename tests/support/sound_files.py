"""MIDI and WAV files for the Python tests that play the factory sounds (tests/sounds,
tests/install, tests/ardour): the held triad that each sound is judged by, other notes, and the
WAV files that velmora-render, the LV2 probe and Ardour write. Needs numpy.
"""

import struct

import numpy as np

RATE = 48000
TRIAD = (60, 64, 67)          # C4, E4, G4
TRIAD_SECONDS = 2.0
TICKS_PER_QUARTER = 480       # at 120 bpm a quarter is 0.5 s


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def write_midi(path, notes):
    """A format 0 MIDI file at 120 bpm of notes at velocity 100: (note, first tick, last tick).
    Note-offs come before note-ons at the same tick."""
    events = sorted([(start, 1, bytes([0x90, note, 100])) for note, start, _ in notes]
                    + [(end, 0, bytes([0x80, note, 64])) for note, _, end in notes])
    body = bytearray(variable_length(0) + b"\xff\x51\x03\x07\xa1\x20")   # 500000 us a quarter
    now = 0
    for tick, _, data in events:
        body += variable_length(tick - now) + data
        now = tick
    body += variable_length(0) + b"\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER)
    path.write_bytes(header + b"MTrk" + struct.pack(">I", len(body)) + bytes(body))


def write_notes(path, notes):
    """As write_midi, with notes given as (note, on, off) in seconds."""
    ticks = lambda seconds: int(round(seconds * 2 * TICKS_PER_QUARTER))
    write_midi(path, [(note, ticks(on), ticks(off)) for note, on, off in notes])


def write_triad(path):
    """C major (C4, E4, G4) from the start, released after TRIAD_SECONDS."""
    write_notes(path, [(note, 0.0, TRIAD_SECONDS) for note in TRIAD])


def read_wav(path):
    """(sample rate, float array of shape (frames, channels)) of a 32-bit float, 24-bit or 16-bit WAV
    file; a file that is not whole raises ValueError."""
    data = path.read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF/WAVE file")
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        content = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", content[:16])
            if fmt[0] == 0xFFFE:                                   # extensible: the real tag opens the GUID
                fmt = (struct.unpack("<H", content[24:26])[0],) + fmt[1:]
        elif chunk == b"data":
            samples = content
            if len(content) != size:
                raise ValueError(f"{path}: the data chunk is cut short")
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: fmt or data chunk missing")
    tag, channels, rate, _, block_align, bits = fmt
    if len(samples) % block_align != 0:
        raise ValueError(f"{path}: the data is not a whole number of frames")
    if tag == 3 and bits == 32:
        values = np.frombuffer(samples, dtype="<f4").astype(np.float64)
    elif tag == 1 and bits == 24:
        raw = np.frombuffer(samples, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
        values = ((raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)) << 8 >> 8) / 8388608.0
    elif tag == 1 and bits == 16:
        values = np.frombuffer(samples, dtype="<i2").astype(np.float64) / 32768.0
    else:
        raise ValueError(f"{path}: format {tag} with {bits} bits is not read here")
    return rate, values.reshape(-1, channels)


def decibels(value):
    return 20.0 * np.log10(max(float(value), 1e-12))


def rms(samples):
    return float(np.sqrt(np.mean(np.square(samples))))
