#!/usr/bin/env python3
"""The factory sounds as velmora-render plays them from their preset files (the files the build
writes for installing): a C major triad held for two seconds, rendered with --seed 1 (with the
renderer's default tail of two seconds), is finite and audible (RMS over the held part at or
above -40 dBFS), peaks at or below -1 dBFS over the whole render, and differs from every other
sound's render by at least a tenth (-20 dB) of the louder one's RMS.

Usage: factory_sounds.py --renderer PATH --presets DIR --work-dir DIR
"""

import argparse
import itertools
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from sound_files import RATE, TRIAD_SECONDS, decibels, read_wav, rms, write_triad   # noqa: E402
from checks import CheckFailed, check   # noqa: E402

PEAK_LIMIT_DB = -1.0
AUDIBLE_DB = -40.0
LEAST_DIFFERENCE = 0.1


def render(renderer, preset, midi, out):
    result = subprocess.run([str(renderer), "--quiet", "--seed", "1", "--state", str(preset), "--out", str(out), str(midi)],
                            capture_output=True, text=True)
    check(result.returncode == 0, f"velmora-render --state '{preset}' exited with {result.returncode}:\n{result.stderr}")
    rate, samples = read_wav(out)
    check(rate == RATE and samples.shape[1] == 2, f"{out}: {samples.shape[1]} channels at {rate} Hz")
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--renderer", required=True, type=Path)
    parser.add_argument("--presets", required=True, type=Path)
    parser.add_argument("--work-dir", required=True, type=Path)
    arguments = parser.parse_args()

    work = arguments.work_dir.resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    midi = work / "triad.mid"
    write_triad(midi)

    try:
        presets = sorted(arguments.presets.glob("*.xml"))
        check(presets, f"no preset files in {arguments.presets}")
        renders = {}

        for preset in presets:
            name = preset.stem
            samples = render(arguments.renderer, preset, midi, work / f"{name}.wav")
            check(np.all(np.isfinite(samples)), f"{name}: the render holds samples that are not finite numbers")

            held = rms(samples[:int(TRIAD_SECONDS * RATE)])
            peak = float(np.max(np.abs(samples)))
            print(f"{name:16s} peak {decibels(peak):6.2f} dBFS   held RMS {decibels(held):6.2f} dBFS")
            check(decibels(held) >= AUDIBLE_DB, f"{name}: the held triad is at {decibels(held):.1f} dBFS (RMS), not audible")
            check(decibels(peak) <= PEAK_LIMIT_DB, f"{name}: the triad peaks at {decibels(peak):.2f} dBFS, above {PEAK_LIMIT_DB} dBFS")
            renders[name] = samples

        closest = None
        for (a, x), (b, y) in itertools.combinations(renders.items(), 2):
            check(x.shape == y.shape, f"{a} and {b} render to different lengths")
            ratio = rms(x - y) / max(rms(x), rms(y))
            check(ratio >= LEAST_DIFFERENCE, f"{a} and {b} render nearly alike: they differ by {decibels(ratio):.1f} dB")
            closest = min(closest or (ratio, a, b), (ratio, a, b))
    except CheckFailed as failure:
        print(f"factory_sounds: {failure}", file=sys.stderr)
        return 1

    if closest:
        print(f"{len(renders)} sounds; the two closest, {closest[1]} and {closest[2]}, differ by {decibels(closest[0]):.1f} dB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
