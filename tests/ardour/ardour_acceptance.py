#!/usr/bin/env python3
"""The built plug-in in a DAW: Debian's Ardour, run without a screen by ardour7-lua on its dummy
audio backend, with a HOME of its own that holds only the plug-in under test.

  1. The plug-in bundle goes into ~/.lv2 or ~/.vst3 (the VST3 is scanned into Ardour's cache),
     the dummy backend is made visible, and the note script (velmora_test_notes.lua) is put
     where Ardour finds scripts.
  2. velmora_session.lua, one step per Ardour, makes a session with a MIDI track playing the
     synth and exports, at 48 kHz: A4 at the defaults, at a gain of -6 dB set through the host,
     and with a -20 dB step in the host's gain automation; then it sets values to keep, exports
     them and saves.
  3. A new Ardour loads the saved session and exports the note again, before any audio restart;
     another loads a copy of it in which the synth's saved state is damaged (for VST3 the size of
     the framework's own data in the component state, for LV2 a state text that names a negative
     size, beside an 8-byte program number).
  4. A new Ardour loads it again and looks for the factory sounds among the plug-in's presets
     (the VST3's preset files are put in ~/.vst3/presets/Velmora/Velmora, the folder of a
     user's VST3 presets); for the LV2 it loads one and exports the note.

Checked: the host's controls for the five parameters (their ranges; their values where the host
shows a plug-in's values, the VST3's), A4 at 440 Hz peaking at -12 dBFS, -18 dBFS at -6 dB, the
automation step, the reloaded session sounding as it did when saved, the damaged session opening
with the other track's synth as saved and the damaged one still playing, every factory sound among
the presets, and the LV2 preset sounding as velmora-render plays its preset file.

Usage: ardour_acceptance.py FORMAT --bundle DIR --sounds DIR --renderer PATH --work-dir DIR
       (FORMAT: LV2 or VST3; --sounds: the factory sounds that the build wrote)
"""

import argparse
import base64
import math
import os
import re
import shutil
import subprocess
import sys
import wave
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
from sound_files import read_wav as read_any_wav, write_notes   # noqa: E402
from checks import CheckFailed, check   # noqa: E402

RATE = 48000
NOTE_ON, NOTE_OFF = 0.5, 1.5   # seconds, as velmora_session.lua plays A4

# The five parameters: range and default in real units (engine/Parameters.h).
PARAMETERS = {
    "gain": (-70.0, 12.0, 0.0),
    "time": (0.01, 1.0, 0.01),
    "color": (1.0, 20.0, 1.0),
    "space": (0.0, 1.0, 0.0),
    "age": (0.01, 1.0, 0.01),
}
SAVED = {"gain": -9.0, "time": 0.25, "color": 3.0, "space": 0.3, "age": 0.01}
OTHER_SAVED = {"gain": -3.0, **{name: p[2] for name, p in PARAMETERS.items() if name != "gain"}}

# The factory sound that the LV2 step loads: one with an echo and a reverb and no noise, so that
# Ardour's export and the renderer's can be held against each other piece by piece.
LOADED_SOUND = "Glass Bells"


def prepare_home(home, plugin_format, bundle, sounds):
    shutil.rmtree(home, ignore_errors=True)
    config = home / ".config/ardour7"
    (config / "scripts").mkdir(parents=True)
    (config / "config").write_text('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour><Config>'
                                   '<Option name="hide-dummy-backend" value="0"/></Config></Ardour>\n')
    shutil.copy(HERE / "velmora_test_notes.lua", config / "scripts")

    plugins = home / (".lv2" if plugin_format == "LV2" else ".vst3")
    plugins.mkdir()
    shutil.copytree(bundle, plugins / bundle.name)

    if plugin_format == "VST3":
        run_ardour([ "/usr/lib/ardour7/ardour-vst3-scanner", str(plugins / bundle.name)], home,
                   dict(LD_LIBRARY_PATH="/usr/lib/ardour7"))
        shutil.copytree(sounds / "vst3", plugins / "presets/Velmora/Velmora")


def run_ardour(arguments, home, extra_environment=None):
    environment = dict(os.environ, HOME=str(home), **(extra_environment or {}))
    result = subprocess.run(arguments, capture_output=True, text=True, env=environment, cwd=home, timeout=240)
    output = result.stdout + result.stderr
    check(result.returncode == 0 and "FAILED" not in output,
          f"{' '.join(arguments)} exited with {result.returncode}:\n{output}")
    return output


# Ardour 7.3 corrupts its heap now and then around an export and when it closes the session
# ("double free or corruption" in its export channels' destructor, "basic_string: construction
# from null"), with its own synth as much as with this one. A step that printed DONE has done and
# saved its work, whatever happens after; one that crashed before is run again (each step sets
# what it needs from the saved session, so it can be).
STEP_ATTEMPTS = 4
crashes = 0


def run_step(step, plugin_format, home, session, exports, extra_arguments=()):
    global crashes
    arguments = ["ardour7-lua", str(HERE / "velmora_session.lua"), step, plugin_format, str(session), str(exports),
                 *extra_arguments]

    for attempt in range(STEP_ATTEMPTS):
        if step == "create":
            shutil.rmtree(session, ignore_errors=True)

        result = subprocess.run(arguments, capture_output=True, text=True, cwd=home, timeout=120,
                                env=dict(os.environ, HOME=str(home)))
        output = result.stdout + result.stderr
        done = re.search(r"^DONE$", output, re.M) is not None
        check("FAILED" not in output and "Error:" not in output and (done or result.returncode < 0),
              f"step {step} exited with {result.returncode}:\n{output}")

        if result.returncode != 0:
            crashes += 1
        if done:
            shown = [(m.group(1), *map(float, m.group(2, 3, 4)))
                     for m in re.finditer(r"^CONTROL (\w+) (\S+) (\S+) (\S+)$", output, re.M)]
            return shown, output

    raise CheckFailed(f"Ardour crashed {STEP_ATTEMPTS} times in step {step}; the last time:\n{output}")


def shown_values(shown, plugin_format):
    """The host's values in real units: a VST3 host shows them normalised, in linear ranges."""
    values = {}
    for name, value, lower, upper in shown:
        minimum, maximum, _ = PARAMETERS[name]
        values[name] = minimum + value * (maximum - minimum) if plugin_format == "VST3" else value
    return values


def check_ranges(shown, plugin_format):
    for name, _, lower, upper in shown:
        minimum, maximum, _ = PARAMETERS[name]
        expected = (0.0, 1.0) if plugin_format == "VST3" else (minimum, maximum)
        check(abs(lower - expected[0]) < 1e-4 and abs(upper - expected[1]) < 1e-4,
              f"the host shows {name} from {lower} to {upper}, not {expected}")


def check_values(values, expected, when):
    for name, value in expected.items():
        minimum, maximum, _ = PARAMETERS[name]
        check(abs(values[name] - value) <= 1e-3 * (maximum - minimum),
              f"{when}, the host shows {name} = {values[name]:g}, not {value:g}")


def read_wav(path):
    with wave.open(str(path)) as file:
        check(file.getframerate() == RATE and file.getsampwidth() == 2, f"{path}: not 16-bit at {RATE} Hz")
        data = np.frombuffer(file.readframes(file.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
        return data.reshape(-1, file.getnchannels())[:, 0]


def section(samples, start, end):
    return samples[int(start * RATE):int(end * RATE)]


def decibels(x):
    return 20.0 * math.log10(max(x, 1e-12))


def peak_db(samples):
    return decibels(float(np.max(np.abs(samples))))


def rms_db(samples):
    return decibels(float(np.sqrt(np.mean(samples ** 2))))


def pitch(samples):
    """The strongest frequency, from the peak bin of a windowed spectrum refined by a parabola
    through its neighbours."""
    spectrum = np.abs(np.fft.rfft(samples * np.hanning(len(samples))))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-30)
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * RATE / len(samples)


def check_sound(exports):
    defaults = read_wav(exports / "defaults.wav")
    note = section(defaults, NOTE_ON, NOTE_OFF)
    frequency, level = pitch(note), peak_db(note)
    check(abs(frequency - 440.0) < 1.0, f"A4 plays at {frequency:.2f} Hz")
    check(abs(level + 12.04) < 0.5, f"A4 at the defaults peaks at {level:.2f} dBFS, not -12 dBFS")
    check(peak_db(section(defaults, 0.0, NOTE_ON - 0.01)) < -80, "sound before the note")

    quieter = peak_db(section(read_wav(exports / "gain_minus_6.wav"), NOTE_ON, NOTE_OFF))
    check(abs(quieter + 18.04) < 0.5, f"at a gain of -6 dB A4 peaks at {quieter:.2f} dBFS, not -18 dBFS")

    # The automation steps the gain from 0 dB to -20 dB at 1.0 s, in the middle of the held note.
    automated = read_wav(exports / "gain_automation.wav")
    before, after = rms_db(section(automated, 0.9, 0.99)), rms_db(section(automated, 1.03, 1.12))
    check(before > -20.0, f"before the automation step the note is at {before:.2f} dBFS (RMS)")
    check(abs((before - after) - 20.0) < 1.5, f"the automation step is {before - after:.2f} dB, not 20 dB")
    return {"pitch": frequency, "peak": level, "-6 dB": quieter, "step": before - after}


def largest_piece_difference(first, second):
    """The largest difference in level (RMS, dB) between two sounds over any 50 ms piece that is
    audible (above -70 dBFS) in the first."""
    check(len(first) == len(second), "the sounds differ in length")
    piece = RATE // 20
    largest = 0.0
    for start in range(0, len(first) - piece + 1, piece):
        a, b = first[start:start + piece], second[start:start + piece]
        if rms_db(a) > -70.0:
            largest = max(largest, abs(rms_db(a) - rms_db(b)))
    return largest


def check_same_sound(saved_path, reloaded_path):
    """The same note, with the same values: each 50 ms piece of the reloaded export within 0.3 dB
    of the saved one (the Age noise is not repeatable, so the samples differ slightly)."""
    saved = read_wav(saved_path)
    largest = largest_piece_difference(saved, read_wav(reloaded_path))
    check(largest < 0.3, f"the reloaded session sounds different: a piece differs by {largest:.2f} dB")
    check(peak_db(saved) > -40.0, "the saved session's export is silent")
    return largest


def synth_processor(session_file, track):
    """The session's XML and the synth's processor element on a track."""
    tree = ElementTree.parse(session_file)
    for route in tree.getroot().iter("Route"):
        if route.get("name") == track:
            for processor in route.iter("Processor"):
                if processor.get("name") == "Velmora":
                    return tree, processor
    raise CheckFailed(f"no Velmora on the track {track} in {session_file}")


def damage_state(session, plugin_format):
    """Damages the saved state of the synth on the track Synth, as a damaged disk or another tool
    would: the VST3's component state gets a size of the framework's own data far beyond its
    length; the LV2's state text a negative size, with a program number of 8 bytes beside it."""
    session_file = session / "velmora.ardour"
    tree, processor = synth_processor(session_file, "Synth")

    if plugin_format == "VST3":
        chunk = processor.find(".//chunk")
        check(chunk is not None, "the VST3 synth's state has no chunk")
        data = bytearray(base64.b64decode(chunk.text))
        marker = data.rfind(b"JUCEPrivateDataList")
        check(marker > 8, "no framework data in the VST3 synth's state")
        data[marker - 8:marker] = (0x7FFFFFFFFFFFFFF0).to_bytes(8, "little")
        chunk.text = base64.b64encode(bytes(data)).decode()
        tree.write(session_file, encoding="UTF-8", xml_declaration=True)
        return

    state_dir = processor.find("lv2").get("state-dir")
    state_file = session / "plugins" / processor.get("id") / state_dir / "state.ttl"
    text = state_file.read_text()
    damaged, count = re.subn(r'(<http://velmora.invalid/synth:StateString>) "[^"]*"',
                             '<http://velmora.invalid/synth:Program> [ a atom:Int ; '
                             'rdf:value "AAAAAAAAAAA="^^xsd:base64Binary ] ;\n\t\t\\1 "-1.AB"', text)
    check(count == 1, f"no state text in {state_file}:\n{text}")
    state_file.write_text(damaged)


def check_damaged_session(output, shown, plugin_format, exports):
    """The damaged session opened: both synths are there, the other track's as it was saved (where
    the host shows a plug-in's values), and the damaged one still plays."""
    other = {m.group(1): float(m.group(2)) for m in re.finditer(r"^OTHER (\w+) (\S+)$", output, re.M)}
    check(len(shown) == 5 and len(other) == 5, f"the damaged session shows no synth on each track:\n{output}")
    if plugin_format == "VST3":
        check_values(shown_values([(name, value, 0.0, 1.0) for name, value in other.items()], plugin_format),
                     OTHER_SAVED, "in the damaged session, the other track")
    level = peak_db(section(read_wav(exports / "damaged.wav"), NOTE_ON, NOTE_OFF))
    check(level > -40.0, f"the damaged session's synth does not play (peak {level:.2f} dBFS)")
    return level


def check_presets(output, names):
    offered = dict(re.findall(r"^PRESET (.+) (true|false)$", output, re.M))
    missing = [name for name in names if offered.get(name) != "true"]
    check(not missing, f"the host does not offer the presets {missing}:\n{output}")


def check_preset_sound(exports, work, renderer, preset_file):
    """The LV2 preset loaded in Ardour plays A4 as velmora-render plays the preset file: each
    audible 50 ms piece within 0.3 dB (Ardour's export is 16-bit; the sound has no noise)."""
    midi, rendered = work / "a4.mid", work / "preset-rendered.wav"
    write_notes(midi, [(69, NOTE_ON, NOTE_OFF)])
    run_ardour([str(renderer), "--quiet", "--state", str(preset_file), "--tail", "1.0", "--out", str(rendered), str(midi)], work)

    exported = read_wav(exports / "preset.wav")
    rate, expected = read_any_wav(rendered)
    check(rate == RATE, f"the renderer wrote {rate} Hz")
    largest = largest_piece_difference(expected[:, 0], exported)
    check(largest < 0.3, f"{preset_file.stem} loaded in Ardour sounds different from its preset file: "
                         f"a piece differs by {largest:.2f} dB")
    check(peak_db(exported) > -40.0, f"{preset_file.stem} loaded in Ardour is silent")
    return largest


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("format", choices=["LV2", "VST3"])
    parser.add_argument("--bundle", required=True, type=Path)
    parser.add_argument("--sounds", required=True, type=Path)
    parser.add_argument("--renderer", required=True, type=Path)
    parser.add_argument("--work-dir", required=True, type=Path)
    arguments = parser.parse_args()

    work = arguments.work_dir.resolve() / arguments.format
    home, session, exports = work / "home", work / "session", work / "exports"
    plugin_format = arguments.format
    sounds = arguments.sounds.resolve()
    names = sorted(p.stem for p in (sounds / "presets").glob("*.xml"))

    try:
        check(LOADED_SOUND in names, f"no factory sound {LOADED_SOUND} in {sounds}")
        prepare_home(home, plugin_format, arguments.bundle.resolve(), sounds)
        shutil.rmtree(session, ignore_errors=True)
        shutil.rmtree(exports, ignore_errors=True)
        exports.mkdir(parents=True)

        shown, output = run_step("create", plugin_format, home, session, exports)
        check(len(shown) == 5, f"the host showed {len(shown)} control values after loading:\n{output}")
        check_ranges(shown, plugin_format)
        loaded = shown_values(shown, plugin_format)

        if plugin_format == "VST3":
            check_values(loaded, {name: p[2] for name, p in PARAMETERS.items()}, "after loading")

        for step in ["defaults", "gain", "automation"]:
            run_step(step, plugin_format, home, session, exports)

        measured = check_sound(exports)

        shown, output = run_step("keep", plugin_format, home, session, exports)
        check(len(shown) == 5, f"the host showed {len(shown)} control values:\n{output}")
        check_values(shown_values(shown, plugin_format), SAVED, "after setting the values to keep")

        shown, output = run_step("reload", plugin_format, home, session, exports)
        check(len(shown) == 5, f"the host showed {len(shown)} control values after the reload:\n{output}")
        reloaded = shown_values(shown, plugin_format)

        if plugin_format == "VST3":
            check_values(reloaded, SAVED, "after the reload")

        difference = check_same_sound(exports / "saved.wav", exports / "reloaded.wav")

        damaged = work / "session-damaged"
        shutil.rmtree(damaged, ignore_errors=True)
        shutil.copytree(session, damaged)
        damage_state(damaged, plugin_format)
        shown, output = run_step("damaged", plugin_format, home, damaged, exports)
        damaged_level = check_damaged_session(output, shown, plugin_format, exports)

        _, output = run_step("presets", plugin_format, home, session, exports, [LOADED_SOUND, *names])
        check_presets(output, names)
        preset_difference = None

        if plugin_format == "LV2":
            preset_difference = check_preset_sound(exports, work, arguments.renderer.resolve(),
                                                   sounds / "presets" / f"{LOADED_SOUND}.xml")
    except (CheckFailed, subprocess.TimeoutExpired) as failure:
        print(f"ardour_acceptance {plugin_format}: {failure}", file=sys.stderr)
        return 1

    print(f"{plugin_format} in Ardour: A4 at {measured['pitch']:.2f} Hz peaking at {measured['peak']:.2f} dBFS; "
          f"{measured['-6 dB']:.2f} dBFS at -6 dB; automation step {measured['step']:.2f} dB; "
          f"reloaded session within {difference:.2f} dB of the saved one; "
          f"the damaged session opens, its synth playing at {damaged_level:.2f} dBFS")
    print("host's values after loading: " + ", ".join(f"{k} {v:g}" for k, v in loaded.items()))
    print("host's values after the reload: " + ", ".join(f"{k} {v:g}" for k, v in reloaded.items()))
    print(f"the host offers the {len(names)} factory sounds as presets"
          + (f"; {LOADED_SOUND} loaded plays within {preset_difference:.2f} dB of its preset file"
             if preset_difference is not None else ""))
    print(f"Ardour crashed {crashes} times in this run (a host bug, see run_step)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
