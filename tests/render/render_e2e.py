#!/usr/bin/env python3
"""End-to-end checks of velmora-render, of what only the real program shows: renders MIDI files and
measures the WAV files against the definition of a voice (-12 dB sine, linear envelope, 50 ms glide
from 440 Hz), then checks the demo phrase, repeatability with --seed, the exit status of failed runs
as a shell sees it, and how signals and a file size limit end a render. Everything else (each kind
of failure, what --out may write over, the length limit, MIDI files) is tested in-process.

Usage: render_e2e.py --renderer PATH --demo demo_phrase.mid --work-dir DIR
Needs python3 and numpy only.
"""

import argparse
import math
import os
import resource
import shutil
import signal
import subprocess
import sys
import time
import traceback
from pathlib import Path

try:
    import numpy as np
except ImportError:
    print("render_e2e: numpy is needed (Debian: apt-get install python3-numpy)", file=sys.stderr)
    sys.exit(1)

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from sound_files import RATE, read_wav, write_midi   # noqa: E402

VOICE_GAIN = 0.25118864           # -12 dB
SUSTAIN = 0.02                    # at the default "time" of 0.01
ATTACK_SAMPLES = 0.005 * RATE     # 240
RELEASE_SAMPLES = 0.05333333 * RATE
GLIDE_SAMPLES = math.floor(0.05 * RATE)


# ---------------------------------------------------------------- measuring

def analytic_signal(x):
    """x plus j times its Hilbert transform, through the FFT."""
    n = len(x)
    weights = np.zeros(n)
    weights[0] = 1
    if n % 2 == 0:
        weights[n // 2] = 1
        weights[1:n // 2] = 2
    else:
        weights[1:(n + 1) // 2] = 2
    return np.fft.ifft(np.fft.fft(x) * weights)


def zero_crossing_frequency(x, rate):
    """The frequency of a steady tone from its interpolated upward zero crossings."""
    below = np.nonzero((x[:-1] < 0) & (x[1:] >= 0))[0]
    crossings = below + (-x[below]) / (x[below + 1] - x[below])
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def attack_corner(x, frequency, rate, search):
    """Fits a straight rise from the note-on and a straight fall after a corner, times a sine at
    the known frequency, plus a slow polynomial for the high-pass filter's settling (which skews a
    Hilbert envelope by tens of samples here), trying each corner position in `search`. Returns
    (corner in samples after the note-on, envelope level at the corner) of the best fit."""
    n = np.arange(len(x))
    carrier = [np.sin(2 * math.pi * frequency * n / rate), np.cos(2 * math.pi * frequency * n / rate)]
    slow = [(n / len(n)) ** k for k in range(7)]
    best = None
    for corner in search:
        rise, fall = np.minimum(n + 1, corner), np.maximum(n + 1 - corner, 0)
        basis = np.stack([rise * c for c in carrier] + [fall * c for c in carrier] + slow, axis=1)
        coefficients = np.linalg.lstsq(basis, x, rcond=None)[0]
        residual = np.sum((basis @ coefficients - x) ** 2)
        if best is None or residual < best[0]:
            best = (residual, corner, math.hypot(*coefficients[:2]) * corner)
    return best[1], best[2]


def release_end(envelope, note_off, level):
    """Where a straight line through the release, fitted between 80 % and 20 % of the sustain
    level, reaches zero: the length of the linear release, independent of the carrier."""
    after = envelope[note_off:note_off + int(3 * RELEASE_SAMPLES)]
    region = np.nonzero((after < 0.8 * level) & (after > 0.2 * level))[0]
    slope, intercept = np.polyfit(region, after[region], 1)
    return -intercept / slope


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_near(measured, expected, tolerance, what):
    expect(abs(measured - expected) <= tolerance,
           f"{what}: measured {measured:.6g}, expected {expected:.6g} +/- {tolerance:.3g}")


# ---------------------------------------------------------------- running the program

class Session:
    """The program under test, the demo phrase and a scratch folder for the files of one run."""

    def __init__(self, renderer, demo, work):
        self.renderer, self.demo, self.work = renderer, demo, work

    def run(self, *arguments):
        return subprocess.run([str(self.renderer), *map(str, arguments)], capture_output=True, text=True, timeout=120)

    def render(self, midi, output, *options):
        result = self.run(midi, "--out", output, "--quiet", *options)
        expect(result.returncode == 0, f"render of {midi.name} failed ({result.returncode}): {result.stderr.strip()}")
        return read_wav(output)

    def single_note(self, note, name):
        """A one-second note from 0.5 s, rendered mono at 48 kHz with --seed 1."""
        midi = self.work / f"{name}.mid"
        write_midi(midi, [(note, 480, 1440)])
        rate, audio = self.render(midi, self.work / f"{name}.wav", "--rate", RATE, "--mono", "--seed", 1)
        expect(rate == RATE and audio.shape[1] == 1, f"expected mono at {RATE} Hz, got {audio.shape[1]} channels at {rate} Hz")
        return audio[:, 0]


# ---------------------------------------------------------------- the checks

def check_a4_note(session):
    x = session.single_note(69, "a4")
    on, off = RATE // 2, 3 * RATE // 2
    expect(len(x) == off + 2 * RATE, f"length {len(x)}, expected the last event plus the 2 s tail: {off + 2 * RATE}")
    expect(np.max(np.abs(x[:on])) == 0.0, "sound before the note-on")

    sustain = x[on + RATE // 10:off - RATE // 100]
    expect_near(zero_crossing_frequency(sustain, RATE), 440.0, 0.5, "A4 frequency (Hz)")

    # The Age filters (19820 Hz low-pass, 24.8 Hz high-pass) change a 440 Hz tone by far less than 1 %.
    level = VOICE_GAIN * SUSTAIN
    expect_near(math.sqrt(2) * np.sqrt(np.mean(sustain ** 2)), level, 0.02 * level, "sustain amplitude")

    # The filters delay a 440 Hz tone by a sample or two.
    corner, peak_level = attack_corner(x[on:on + 3 * int(ATTACK_SAMPLES)], 440.0, RATE, range(150, 350))
    expect_near(corner, ATTACK_SAMPLES, 4, "attack peak (samples after the note-on)")
    expect_near(peak_level, VOICE_GAIN, 0.02 * VOICE_GAIN, "attack peak level")

    envelope = np.abs(analytic_signal(x))
    expect_near(release_end(envelope, off, level), RELEASE_SAMPLES, 0.02 * RELEASE_SAMPLES,
                "end of the release (samples after the note-off)")
    quiet_from = off + int(RELEASE_SAMPLES) + RATE // 20
    expect(np.max(np.abs(x[quiet_from:])) < 1e-6,
           f"not silent after the release: peak {np.max(np.abs(x[quiet_from:])):.3g}")


def check_glide_from_a4(session):
    x = session.single_note(60, "c4")
    on, off = RATE // 2, 3 * RATE // 2
    target = 440.0 * 2 ** ((60 - 69) / 12)                      # 261.62558 Hz

    # Instantaneous frequency from the phase of the analytic signal, smoothed over a 5 ms window.
    phase = np.unwrap(np.angle(analytic_signal(x)))
    frequency = np.diff(phase) * RATE / (2 * math.pi)
    window = RATE // 200

    def frequency_at(n):
        return float(np.median(frequency[on + n - window // 2:on + n + window // 2]))

    # The glide is linear in hertz from 440 Hz to the note over floor(0.05 rate) samples.
    for n in (300, 1200, 2000):
        expected = 440.0 + (target - 440.0) * n / GLIDE_SAMPLES
        expect_near(frequency_at(n), expected, 3.0, f"frequency {n} samples into the glide (Hz)")

    expect(frequency_at(300) > 400.0, "the glide does not start near 440 Hz")
    expect_near(frequency_at(GLIDE_SAMPLES + 600), target, 1.0, "frequency just after the glide (Hz)")
    expect_near(zero_crossing_frequency(x[on + GLIDE_SAMPLES + RATE // 20:off - RATE // 100], RATE),
                target, 0.5, "C4 frequency after the glide (Hz)")


def check_demo_phrase(session):
    rate, audio = session.render(session.demo, session.work / "demo.wav", "--seed", 1)
    last_event_seconds = 9.6                                    # 16 beats at 100 bpm
    expect(rate == 48000 and audio.shape[1] == 2, f"expected stereo at 48000 Hz, got {audio.shape[1]} at {rate}")
    expect(audio.shape[0] == round((last_event_seconds + 2.0) * rate),
           f"length {audio.shape[0]}, expected {round((last_event_seconds + 2.0) * rate)}")
    expect(np.all(np.isfinite(audio)), "non-finite samples")
    expect(np.sqrt(np.mean(audio ** 2)) > 1e-3, "the demo phrase is silent")
    expect(np.max(np.abs(audio)) < 2.0, f"peak {np.max(np.abs(audio)):.3f} is too loud")


def check_seed_repeats(session):
    outputs = {}
    for name, seed in (("first", 1), ("again", 1), ("other", 2)):
        output = session.work / f"seed-{name}.wav"
        session.render(session.demo, output, "--set", "age=0.5", "--seed", seed, "--tail", 0.5)
        outputs[name] = output.read_bytes()
    expect(outputs["first"] == outputs["again"], "the same --seed gave different files")
    expect(outputs["first"] != outputs["other"], "a different --seed gave the same noise")


def check_exit_status(session):
    """What a shell sees of a failure: the exit status of its kind, one line on standard error,
    nothing on standard output, no file. (Every kind of failure is tested in-process, in
    RenderToolTests and RenderOptionsTests.)"""
    work = session.work / "status"
    work.mkdir()
    a4 = work / "a4.mid"
    write_midi(a4, [(69, 0, 480)])
    (work / "folder.wav").mkdir()

    for name, arguments, code in (("unknown option", [a4, "--out", work / "out.wav", "--loud"], 2),
                                  ("missing MIDI file", [work / "missing.mid", "--out", work / "out.wav"], 3),
                                  ("output is a folder", [a4, "--out", work / "folder.wav"], 8)):
        result = session.run(*arguments)
        expect(result.returncode == code, f"{name}: exit status {result.returncode}, expected {code}")
        lines = result.stderr.splitlines()
        expect(len(lines) == 1 and lines[0].startswith("velmora-render: ") and result.stdout == "", f"{name}: {result!r}")
        expect(sorted(p.name for p in work.iterdir()) == ["a4.mid", "folder.wav"], f"{name}: a file was written")

    result = session.run("--help")
    expect(result.returncode == 0 and result.stdout.startswith("Usage: velmora-render") and result.stderr == "", "--help")


def check_hostile_states(session):
    """A preset whose entity would expand to megabytes is refused at once with code 5; one with
    values that are not numbers renders finite samples (it rendered NaN throughout)."""
    fixtures = Path(__file__).resolve().parent.parent / "fixtures"
    a4 = session.work / "hostile.mid"
    write_midi(a4, [(69, 0, 960)])
    result = session.run(a4, "--out", session.work / "entity.wav", "--state", fixtures / "entity-expansion.state")
    expect(result.returncode == 5 and "document type" in result.stderr, f"entity: {result.returncode} {result.stderr!r}")
    expect(not (session.work / "entity.wav").exists(), "entity: an output was written")

    _, audio = session.render(a4, session.work / "nan.wav", "--state", fixtures / "not-a-number.state", "--seed", 1)
    expect(np.all(np.isfinite(audio)), "samples that are not finite")
    expect(np.max(np.abs(audio)) > 0.01, "the render is silent")


def default_signals():
    for number in range(1, signal.NSIG):
        try:
            signal.signal(number, signal.SIG_DFL)
        except (OSError, ValueError):
            pass


def start_long_render(session, work, output, preexec):
    """Starts a render of an hour and returns once its temporary file exists."""
    before = set(os.listdir(work))
    process = subprocess.Popen([str(session.renderer), str(work / "a4.mid"), "--out", str(output), "--quiet",
                                "--tail", "3600", "--rate", "8000", "--block", "8192"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, preexec_fn=preexec)
    deadline = time.monotonic() + 60
    while set(os.listdir(work)) == before and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.01)
    return process


def check_signals(session):
    """The signals sent to stop a program end a render as Ctrl-C does: exit code 130, one line, no
    temporary file left, the old output untouched. Other signals keep their own meaning (a user
    signal still ends the program as it would any other), and an ignored hang-up (nohup) stays
    ignored."""
    work = session.work / "signals"
    work.mkdir()
    write_midi(work / "a4.mid", [(69, 0, 480)])
    output = work / "out.wav"
    numbers = [(name, getattr(signal, name)) for name in ["SIGHUP", "SIGINT", "SIGQUIT", "SIGTERM"]]

    for name, number in [("SIGUSR1", signal.SIGUSR1), ("SIGALRM", signal.SIGALRM)]:
        process = start_long_render(session, work, output, default_signals)
        process.send_signal(number)
        process.communicate(timeout=30)
        expect(process.returncode == -number, f"{name}: exit code {process.returncode}, expected death by the signal")
        for entry in os.listdir(work):
            if entry.startswith(".~"):
                (work / entry).unlink()

    def hang_up_ignored():
        default_signals()
        signal.signal(signal.SIGHUP, signal.SIG_IGN)

    process = start_long_render(session, work, output, hang_up_ignored)
    process.send_signal(signal.SIGHUP)
    time.sleep(0.5)
    expect(process.poll() is None, "an ignored hang-up ended the render")
    process.send_signal(signal.SIGINT)
    process.communicate(timeout=30)
    expect(process.returncode == 130, f"Ctrl-C after an ignored hang-up: exit code {process.returncode}")

    for name, number in numbers:
        output.write_bytes(b"an earlier render")
        process = start_long_render(session, work, output, default_signals)
        expect(process.poll() is None, f"{name}: the render ended before the signal")
        process.send_signal(number)
        try:
            _, stderr = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            raise AssertionError(f"{name}: the render went on after the signal")
        expect(process.returncode == 130, f"{name}: exit code {process.returncode}, expected 130")
        expect(stderr.startswith("velmora-render: interrupted") and len(stderr.splitlines()) == 1, f"{name}: {stderr!r}")
        expect(sorted(os.listdir(work)) == ["a4.mid", "out.wav"], f"{name}: left {sorted(os.listdir(work))}")
        expect(output.read_bytes() == b"an earlier render", f"{name}: the old output was changed")


def check_file_size_limit(session):
    """A write past the file size limit is an output error (code 8), not a death by SIGXFSZ,
    and leaves no temporary file."""
    work = session.work / "size-limit"
    work.mkdir()
    write_midi(work / "a4.mid", [(69, 0, 480)])
    output = work / "out.wav"
    output.write_bytes(b"an earlier render")

    def limited():
        default_signals()
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, resource.RLIM_INFINITY))

    process = start_long_render(session, work, output, limited)
    _, stderr = process.communicate(timeout=120)
    expect(process.returncode == 8, f"exit code {process.returncode}, expected 8 ({stderr!r})")
    expect(stderr.startswith("velmora-render: cannot write") and len(stderr.splitlines()) == 1, repr(stderr))
    expect("File too large" in stderr, f"the system's reason is not given: {stderr!r}")
    expect(sorted(os.listdir(work)) == ["a4.mid", "out.wav"], f"left {sorted(os.listdir(work))}")
    expect(output.read_bytes() == b"an earlier render", "the old output was changed")


CHECKS = [check_a4_note, check_glide_from_a4, check_demo_phrase, check_seed_repeats, check_exit_status,
          check_hostile_states, check_signals, check_file_size_limit]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--renderer", type=Path, required=True)
    parser.add_argument("--demo", type=Path, required=True)
    parser.add_argument("--work-dir", type=Path, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work_dir, ignore_errors=True)
    args.work_dir.mkdir(parents=True)
    session = Session(args.renderer.resolve(), args.demo.resolve(), args.work_dir.resolve())

    failed = 0
    for check in CHECKS:
        try:
            check(session)
            print(f"PASS {check.__name__}")
        except Exception:
            failed += 1
            print(f"FAIL {check.__name__}")
            traceback.print_exc(file=sys.stdout)

    print(f"{len(CHECKS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
