#!/usr/bin/env python3
"""Checks of the installation and of the Debian package, one step per command, as ctest runs them:

  stage     cmake --install the build into a fresh staging folder
  layout    the staged files are exactly the expected layout (the factory sounds' files as the
            build wrote them among them), and the staged programs run
  lv2       the staged LV2 bundle is found and described by lilv's tools with LV2_PATH pointing at
            it, and loaded from there and played by the framework's LV2 hosting
  desktop   the desktop entry is valid and names a staged program and icon
  icons     every icon picture has the size its folder says; the SVG is an SVG document
  package   cpack builds the .deb
  contents  the .deb holds the staged install under /usr, and names itself right
  depends   the .deb depends on the packages of the libraries the binaries link, and the run-time
            ones the framework opens, and nothing else
  schema    the built and the staged LV2 bundle pass sord_validate against the LV2 schema files
            (lv2-dev's): no errors
  metainfo  the staged AppStream metadata passes appstreamcli validate and names the staged
            desktop entry
  lintian   lintian finds no error and no warning in the .deb
  presets   the staged factory sounds: lv2info lists each preset file's sound by name in the
            staged LV2 bundle, and each LV2 preset, loaded by the framework's LV2 hosting, shows
            the preset file's values and plays the same as the staged velmora-render plays the
            preset file (see same_sound for the noise of Age)

Usage: install_checks.py STEP --build-dir DIR --work-dir DIR [--lv2-probe PROGRAM] [--lv2-bundle DIR]
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from sound_files import decibels, read_wav, rms, write_midi, write_triad   # noqa: E402
from checks import CheckFailed, check   # noqa: E402

LV2_URI = "http://velmora.invalid/synth"
VERSION = "1.1.3"
PACKAGE_FILE = f"velmora_{VERSION}_amd64.deb"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]

EXPECTED_FILES = {
    "bin/Velmora",
    "bin/velmora-render",
    "lib/lv2/Velmora.lv2/libVelmora.so",
    "lib/lv2/Velmora.lv2/manifest.ttl",
    "lib/lv2/Velmora.lv2/dsp.ttl",
    "lib/lv2/Velmora.lv2/ui.ttl",
    "lib/vst3/Velmora.vst3/Contents/x86_64-linux/Velmora.so",
    "share/applications/velmora.desktop",
    "share/icons/hicolor/scalable/apps/velmora.svg",
    "share/doc/velmora/copyright",
    "share/doc/velmora/changelog.gz",
    "share/man/man1/Velmora.1.gz",
    "share/man/man1/velmora-render.1.gz",
    "share/metainfo/invalid.velmora.Velmora.metainfo.xml",
} | {f"share/icons/hicolor/{s}x{s}/apps/velmora.png" for s in ICON_SIZES}

# Where the build writes the factory sounds (VELMORA_FACTORY_SOUNDS_DIR), and where each form is
# installed: the preset files, the VST3 presets in the shared folder of VST3 hosts, the LV2
# presets (listed in lv2/presets.txt) in the LV2 bundle.
FACTORY_SOUNDS = "factory-sounds"
PRESETS_FOLDER = "share/velmora/presets"
VST3_PRESETS_FOLDER = "share/vst3/presets/Velmora/Velmora"

EXECUTABLES = {"bin/Velmora", "bin/velmora-render"}

# What the framework opens at run time (dlopen), which no linker entry shows: without the X
# libraries no window opens, without the font folder list (fontconfig-config) it draws no text.
RUN_TIME_DEPENDS = {"libx11-6", "libxext6", "fontconfig-config"}

lv2_probe = None    # velmora_lv2_probe, from the command line
lv2_bundle = None   # the built LV2 bundle, from the command line


def run(arguments, environment=None, **kwargs):
    result = subprocess.run(arguments, capture_output=True, text=True, env=environment, **kwargs)
    check(result.returncode == 0,
          f"{' '.join(map(str, arguments))} failed with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


def expected_files(build):
    """The fixed layout and the factory sounds' files that the build wrote."""
    sounds = build / FACTORY_SOUNDS
    presets = {f"{PRESETS_FOLDER}/{p.name}" for p in (sounds / "presets").glob("*.xml")}
    vst3 = {f"{VST3_PRESETS_FOLDER}/{p.name}" for p in (sounds / "vst3").glob("*.vstpreset")}
    lv2 = {f"lib/lv2/Velmora.lv2/{line.split()[1]}" for line in (sounds / "lv2/presets.txt").read_text().splitlines()}
    check(presets and len(presets) == len(vst3) == len(lv2), f"the build wrote no factory sounds in each form to {sounds}")
    return EXPECTED_FILES | presets | vst3 | lv2


def files_under(root):
    return {str(p.relative_to(root)) for p in root.rglob("*") if p.is_file() or p.is_symlink()}


def stage_folder(work):
    return work / "stage"


def package_path(build):
    """Where cpack puts the package: the build's package folder, as the README says."""
    return build / "package" / PACKAGE_FILE


def staged(work):
    stage = stage_folder(work)
    check(stage.is_dir(), f"nothing staged at {stage} (the 'stage' step runs first)")
    return stage


# ---------------------------------------------------------------- steps

def stage(build, work):
    target = stage_folder(work)
    shutil.rmtree(target, ignore_errors=True)
    run(["cmake", "--install", str(build), "--prefix", str(target)])
    print(f"staged into {target}")


def layout(build, work):
    stage = staged(work)
    found, expected = files_under(stage), expected_files(build)
    check(found == expected, f"missing: {sorted(expected - found)}\nunexpected: {sorted(found - expected)}")

    for name in sorted(EXECUTABLES):
        check(os.access(stage / name, os.X_OK), f"{name} is not executable")

    # The installed renderer runs from its new place and renders (no path into the build is needed).
    midi = work / "one_note.mid"
    write_midi(midi, [(69, 0, 480)])
    wav = work / "one_note.wav"
    wav.unlink(missing_ok=True)
    run([str(stage / "bin/velmora-render"), "--quiet", "--tail", "0.1", "--out", str(wav), str(midi)])
    check(wav.is_file() and wav.stat().st_size > 44, "the installed renderer wrote no WAV file")
    print(f"{len(found)} files as expected; the installed renderer rendered {wav.stat().st_size} bytes")


def lv2(build, work):
    stage = staged(work)
    environment = dict(os.environ, LV2_PATH=str(stage / "lib/lv2"))

    # Only the staged bundle is on the path, so finding the URI means finding it there.
    listed = run(["lv2ls"], environment).split()
    check(LV2_URI in listed, f"lv2ls does not list {LV2_URI}; it lists {listed}")

    info = run(["lv2info", LV2_URI], environment)
    bundle = (stage / "lib/lv2/Velmora.lv2").resolve()
    check(re.search(r"^\s*Name:\s+Velmora\s*$", info, re.M), "lv2info shows no name Velmora:\n" + info)
    binary = re.search(r"Binary:\s+file://(\S+)", info)
    check(binary and Path(binary.group(1)).resolve() == bundle / "libVelmora.so",
          f"the binary is not the staged one:\n{info}")

    # The ports: two audio outputs and an event input (for MIDI).
    ports = re.split(r"\n\s*Port \d+:\n", info)[1:]
    kinds = lambda *types: [p for p in ports if all(f"lv2plug.in/ns/{t}" in p for t in types)]
    check(len(kinds("lv2core#AudioPort", "lv2core#OutputPort")) == 2, "lv2info shows no two audio outputs:\n" + info)
    check(len(kinds("lv2core#AudioPort", "lv2core#InputPort")) == 0, "lv2info shows an audio input:\n" + info)
    check(len(kinds("ext/atom#AtomPort", "lv2core#InputPort")) == 1, "lv2info shows no event input:\n" + info)

    # The framework's LV2 hosting, given only the staged folder, loads the staged binary and a
    # note played through it sounds (a voice peaks at -12 dB, 0.25).
    check(lv2_probe is not None, "the 'lv2' step needs --lv2-probe")
    probe = run([str(lv2_probe), str(stage / "lib/lv2"), LV2_URI], dict(os.environ, HOME=str(work)))
    loaded = re.search(r"^binary: (.+)$", probe, re.M)
    check(loaded and Path(loaded.group(1)).resolve() == bundle / "libVelmora.so",
          f"the framework did not load the staged binary:\n{probe}")
    peak = float(re.search(r"^peak: (\S+)$", probe, re.M).group(1))
    check(0.2 < peak < 0.3, f"a note played through the loaded plug-in peaks at {peak}")
    print(f"found and described ({len(ports)} ports); loaded from {bundle}, a note peaks at {peak}")


def desktop(build, work):
    stage = staged(work)
    entry = stage / "share/applications/velmora.desktop"
    run(["desktop-file-validate", str(entry)])

    values = {}
    for line in entry.read_text().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values[key.strip()] = value.strip()

    command = values.get("Exec", "").split()[0]
    check((stage / "bin" / command).is_file(), f"Exec={values.get('Exec')} is not a staged program")
    icon = values.get("Icon", "")
    check((stage / f"share/icons/hicolor/scalable/apps/{icon}.svg").is_file()
          and (stage / f"share/icons/hicolor/48x48/apps/{icon}.png").is_file(),
          f"Icon={icon} is not in the staged icon theme")
    check("Midi" in values.get("Categories", "").split(";"), "not in the MIDI category")
    print(f"valid; Exec={values['Exec']}, Icon={icon}")


def icons(build, work):
    stage = staged(work)
    for size in ICON_SIZES:
        data = (stage / f"share/icons/hicolor/{size}x{size}/apps/velmora.png").read_bytes()
        check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{size}x{size}: not a PNG file")
        width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
        check((width, height) == (size, size), f"{size}x{size}/apps/velmora.png is {width}x{height}")
        check(depth == 8 and colour_type == 6, f"{size}x{size}: not 8-bit RGBA (depth {depth}, type {colour_type})")

    svg = ElementTree.parse(stage / "share/icons/hicolor/scalable/apps/velmora.svg").getroot()
    check(svg.tag == "{http://www.w3.org/2000/svg}svg", f"the SVG's root is {svg.tag}")
    check(svg.get("viewBox") == "0 0 256 256", f"the SVG's view box is {svg.get('viewBox')}")
    check(len(svg.findall("{http://www.w3.org/2000/svg}path")) > 0, "the SVG draws nothing")
    print(f"{len(ICON_SIZES)} PNG sizes and the SVG")


def package(build, work):
    deb = package_path(build)
    deb.unlink(missing_ok=True)
    run(["cpack", "--config", str(build / "CPackConfig.cmake")], cwd=str(build))
    check(deb.is_file(), f"cpack made no {deb}")
    # The package folder keeps only the package itself.
    shutil.rmtree(deb.parent / "_CPack_Packages", ignore_errors=True)
    print(f"built {deb} ({deb.stat().st_size} bytes)")


def built_package(build):
    deb = package_path(build)
    check(deb.is_file(), f"no package at {deb} (the 'package' step runs first)")
    return deb


def contents(build, work):
    deb = built_package(build)
    listing = run(["dpkg-deb", "--contents", str(deb)])
    packaged = set()
    for line in listing.splitlines():
        path = line.split(None, 5)[5].split(" -> ")[0]
        if not path.endswith("/"):
            check(path.startswith("./usr/"), f"{path} is outside /usr")
            packaged.add(path[len("./usr/"):])

    expected = expected_files(build)
    check(packaged == expected, f"missing: {sorted(expected - packaged)}\nunexpected: {sorted(packaged - expected)}")

    fields = {name: run(["dpkg-deb", "--field", str(deb), name]).strip()
              for name in ["Package", "Version", "Architecture", "Section", "Maintainer", "Description"]}
    check(fields["Package"] == "velmora" and fields["Version"] == VERSION and fields["Architecture"] == "amd64",
          f"the package names itself {fields}")
    check(fields["Section"] == "sound", f"section {fields['Section']}")
    check(fields["Maintainer"] and fields["Description"], f"no maintainer or description: {fields}")
    print(f"{len(packaged)} files under /usr; {fields['Package']} {fields['Version']} {fields['Architecture']}")


def linked_library_packages(stage):
    """The Debian packages of the shared libraries that the staged binaries link (their NEEDED
    entries, resolved as the dynamic linker would), found without dpkg-shlibdeps."""
    known = {}
    for line in run(["ldconfig", "-p"]).splitlines()[1:]:
        match = re.match(r"\s*(\S+) \((.*)\) => (\S+)", line)
        if match and "x86-64" in match.group(2):
            known.setdefault(match.group(1), match.group(3))

    libraries = set()
    for name in sorted(EXPECTED_FILES):
        path = stage / name
        if not (name.endswith(".so") or name in EXECUTABLES):
            continue
        for library in re.findall(r"NEEDED\s+(\S+)", run(["objdump", "-p", str(path)])):
            check(library in known, f"{name} links {library}, which the dynamic linker does not know")
            libraries.add(library)

    # One search for all of them (each search reads the whole package database). With /lib
    # merged into /usr/lib, a package may have installed a file under either name.
    variants = {}
    for library in libraries:
        path = known[library]
        for candidate in [path, path[len("/usr"):] if path.startswith("/usr/") else "/usr" + path]:
            variants[candidate] = library
    found = subprocess.run(["dpkg-query", "--search", *variants], capture_output=True, text=True).stdout

    packages = {}
    for line in found.splitlines():
        owner, _, path = line.partition(": ")
        if path.strip() in variants:
            packages.setdefault(owner.split(":")[0], set()).add(variants[path.strip()])

    unowned = libraries - set().union(*packages.values())
    check(not unowned, f"no package owns {sorted(unowned)}")
    return packages


def depends(build, work):
    deb = built_package(build)
    field = run(["dpkg-deb", "--field", str(deb), "Depends"]).strip()
    entries = [e.strip() for e in field.split(",") if e.strip()]
    named = {re.match(r"[a-z0-9.+-]+", e).group(0): e for e in entries}

    linked = linked_library_packages(staged(work))
    expected = set(linked) | RUN_TIME_DEPENDS
    check(set(named) == expected,
          f"Depends: {field}\nmissing: {sorted(expected - set(named))}\nnot needed: {sorted(set(named) - expected)}")

    # The linked libraries come with the lowest version they need, as dpkg-shlibdeps gives it.
    for package_name in linked:
        check("(>=" in named[package_name], f"{named[package_name]}: no minimum version")
    print(f"Depends: {field}")


def lv2_schema_files():
    """The LV2 schema files that lv2-dev installs, without their bundles'
    manifests (which only point at the schema files)."""
    listed = run(["dpkg-query", "--listfiles", "lv2-dev"]).splitlines()
    files = [f for f in listed if f.endswith(".ttl") and not f.endswith("/manifest.ttl") and os.path.isfile(f)]
    check(files, "lv2-dev installs no schema files")
    return files


def schema(build, work):
    schemas = lv2_schema_files()
    check(lv2_bundle is not None, "the 'schema' step needs --lv2-bundle")

    for bundle in [lv2_bundle, staged(work) / "lib/lv2/Velmora.lv2"]:
        data_files = sorted(str(p) for p in bundle.glob("*.ttl"))
        check(len(data_files) >= 3, f"{bundle} holds no manifest.ttl, dsp.ttl and ui.ttl")
        result = subprocess.run(["sord_validate", *schemas, *data_files], capture_output=True, text=True)
        report = result.stdout + result.stderr
        summary = re.search(r"Found (\d+) errors", report)
        check(result.returncode == 0 and summary and summary.group(1) == "0",
              f"sord_validate over {bundle}:\n{report}")
        print(f"{bundle}: {summary.group(0)}")


def metainfo(build, work):
    stage = staged(work)
    path = stage / "share/metainfo/invalid.velmora.Velmora.metainfo.xml"
    print(run(["appstreamcli", "validate", "--no-net", "--explain", str(path)]).strip())

    component = ElementTree.parse(path).getroot()
    launchable = component.findtext("launchable")
    check((stage / "share/applications" / launchable).is_file(), f"launches {launchable}, which is not staged")
    binaries = [b.text for b in component.iter("binary")]
    check(binaries and all(os.access(stage / "bin" / b, os.X_OK) for b in binaries),
          f"provides {binaries}, which are not all staged programs")


def lintian(build, work):
    deb = built_package(build)
    # As root lintian says it should not be run so; that remark is no finding.
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", str(deb)],
                            capture_output=True, text=True)
    findings = [line for line in (result.stdout + result.stderr).splitlines()
                if re.match(r"[EW]: ", line)]
    check(result.returncode == 0 and not findings,
          f"lintian exited with {result.returncode}:\n{result.stdout}{result.stderr}")
    print("lintian: no errors, no warnings" + (f"\n{result.stdout.strip()}" if result.stdout.strip() else ""))


# The names under which a host shows the parameters, by their IDs in a state.
HOST_NAMES = {"gain": "Output Gain", "time": "Time", "color": "Color", "space": "Space", "age": "Age"}

# How much further the LV2's render may be from the renderer's than two renders of the renderer
# with different seeds are from each other (see same_sound).
NOISE_MARGIN = 1.2


def preset_values(path):
    """The parameter values in a preset file: the state blob's XML ("VC2!", a 32-bit length, the
    text, a zero byte)."""
    data = path.read_bytes()
    check(data[:4] == b"VC2!", f"{path} is not a state blob")
    length = struct.unpack("<I", data[4:8])[0]
    root = ElementTree.fromstring(data[8:8 + length].decode())
    return {param.get("id"): float(param.get("value")) for param in root.iter("PARAM")}


def same_sound(name, hosted, first, second):
    """Whether the LV2's render of a sound (`hosted`) is the renderer's render of its preset file
    with --seed 1 (`first`), given the same render with --seed 2 (`second`).

    The Age stage adds white noise, then filters; nothing follows but the output gain, so each
    render is the same sound plus filtered noise, and two renders differ by the filtered
    difference of their noises. The renderer repeats its noise from a seed, the LV2 in a host
    cannot be given one, so `hosted` carries a noise of its own. Its difference from `first` is
    then the same kind of difference as between the renderer's two seeds, and its RMS must be
    no larger than theirs (with a margin for the estimate; over four seconds of stereo the RMS of
    filtered noise varies by well under 5 percent). Any other difference (another value, another
    envelope) adds to that RMS. Where the two seeds give the same samples, the sound has no noise
    (Age at its minimum) and the LV2 must give the same samples too, but for float rounding."""
    check(hosted.shape == first.shape, f"{name}: the LV2 played {hosted.shape}, the renderer {first.shape}")
    difference, seeds = rms(hosted - first), rms(first - second)

    if seeds == 0.0:
        largest = float(np.max(np.abs(hosted - first)))
        check(largest <= 1e-6, f"{name}: no noise, yet the LV2's samples differ from the renderer's by up to {largest:g}")
        return f"the same samples (largest difference {largest:.1g})"

    check(difference <= NOISE_MARGIN * seeds,
          f"{name}: the LV2 differs from the renderer by {decibels(difference):.1f} dBFS (RMS), more than the "
          f"{decibels(seeds):.1f} dBFS between two seeds of the renderer")
    return (f"within the noise: {decibels(difference):.1f} dBFS (RMS) from the renderer, whose seeds differ by "
            f"{decibels(seeds):.1f} dBFS")


def presets(build, work):
    check(lv2_probe is not None, "the 'presets' step needs --lv2-probe")
    stage = staged(work)
    files = {p.stem: p for p in (stage / PRESETS_FOLDER).glob("*.xml")}
    check(files, f"no preset files in {stage / PRESETS_FOLDER}")
    lv2_folder = stage / "lib/lv2"

    # lv2info lists the presets under the plug-in, one name a line after "Presets:".
    info = run(["lv2info", LV2_URI], dict(os.environ, LV2_PATH=str(lv2_folder)))
    listed = re.search(r"^\s*Presets:[ \t]*\n((?:[ \t]+\S.*\n)*)", info, re.M)
    listed = sorted(line.strip() for line in listed.group(1).splitlines()) if listed else []
    check(listed == sorted(files), f"lv2info lists the presets {listed}, not the preset files' {sorted(files)}")

    # The triad, by the staged renderer from each preset file with two seeds, and by the LV2.
    renders = work / "preset-renders"
    shutil.rmtree(renders, ignore_errors=True)
    (renders / "lv2").mkdir(parents=True)
    midi = renders / "triad.mid"
    write_triad(midi)
    by_seed = {}

    for name, path in sorted(files.items()):
        for seed in (1, 2):
            out = renders / f"{name}.seed{seed}.wav"
            run([str(stage / "bin/velmora-render"), "--quiet", "--seed", str(seed), "--state", str(path), "--out", str(out), str(midi)])
            by_seed[name, seed] = read_wav(out)[1]

    length = len(next(iter(by_seed.values())))
    probe = run([str(lv2_probe), str(lv2_folder), LV2_URI, str(midi), str(length), str(renders / "lv2")],
                dict(os.environ, HOME=str(work)))

    # After loading each preset the host shows the preset file's values.
    programs = [line.split(" | ") for line in re.findall(r"^program: (.*)$", probe, re.M)]
    check(sorted(p[0] for p in programs) == sorted(files), f"the host's programs:\n{probe}")

    for name, *shown in programs:
        shown = dict(part.split(" = ") for part in shown)
        for parameter, value in preset_values(files[name]).items():
            host_name = HOST_NAMES[parameter]
            check(host_name in shown and abs(float(shown[host_name].split()[0]) - value) < 1e-3,
                  f"after loading {name} the host shows {host_name} = {shown.get(host_name)}, not {value}")

    for name in sorted(files):
        hosted = read_wav(renders / "lv2" / f"{name}.wav")[1]
        print(f"{name}: {same_sound(name, hosted, by_seed[name, 1], by_seed[name, 2])}")


STEPS = {f.__name__: f for f in [stage, layout, lv2, desktop, icons, package, contents, depends,
                                 schema, metainfo, lintian, presets]}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("step", choices=STEPS)
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--work-dir", required=True, type=Path)
    parser.add_argument("--lv2-probe", type=Path, help="velmora_lv2_probe, for the 'lv2' step")
    parser.add_argument("--lv2-bundle", type=Path, help="the built LV2 bundle, for the 'schema' step")
    args = parser.parse_args()
    args.work_dir.mkdir(parents=True, exist_ok=True)

    global lv2_probe, lv2_bundle
    lv2_probe = args.lv2_probe.resolve() if args.lv2_probe else None
    lv2_bundle = args.lv2_bundle.resolve() if args.lv2_bundle else None

    try:
        STEPS[args.step](args.build_dir.resolve(), args.work_dir.resolve())
    except CheckFailed as failure:
        print(f"install_checks {args.step}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
