#!/usr/bin/env python3
"""Checks of the installation and of the Debian package, one step per command, as ctest runs them:

  stage     cmake --install the build into a fresh staging folder
  layout    the staged files are exactly the expected layout, and the staged programs run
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
  presets   a preset given to the LV2 description step (tests/fixtures/lv2-preset.ttl) is listed
            in the bundle's manifest, passes sord_validate, and loads in the framework's LV2
            hosting, which then shows its values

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

EXECUTABLES = {"bin/Velmora", "bin/velmora-render"}

# What the framework opens at run time (dlopen), which no linker entry shows: without the X
# libraries no window opens, without the font folder list (fontconfig-config) it draws no text.
RUN_TIME_DEPENDS = {"libx11-6", "libxext6", "fontconfig-config"}

lv2_probe = None    # velmora_lv2_probe, from the command line
lv2_bundle = None   # the built LV2 bundle, from the command line


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def run(arguments, environment=None, **kwargs):
    result = subprocess.run(arguments, capture_output=True, text=True, env=environment, **kwargs)
    check(result.returncode == 0,
          f"{' '.join(map(str, arguments))} failed with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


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
    found = files_under(stage)
    check(found == EXPECTED_FILES,
          f"missing: {sorted(EXPECTED_FILES - found)}\nunexpected: {sorted(found - EXPECTED_FILES)}")

    for name in sorted(EXECUTABLES):
        check(os.access(stage / name, os.X_OK), f"{name} is not executable")

    # The installed renderer runs from its new place and renders (no path into the build is needed).
    midi = work / "one_note.mid"
    body = bytes([0x00, 0x90, 69, 100, 0x83, 0x60, 0x80, 69, 0, 0x00, 0xFF, 0x2F, 0x00])
    midi.write_bytes(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(body)) + body)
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

    check(packaged == EXPECTED_FILES,
          f"missing: {sorted(EXPECTED_FILES - packaged)}\nunexpected: {sorted(packaged - EXPECTED_FILES)}")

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


PRESET_URI = "http://velmora.invalid/synth/preset/test-sound"
PRESET_VALUES = {"Output Gain": -6.0, "Time": 0.25, "Color": 4.0, "Space": 0.3, "Age": 0.01}


def presets(build, work):
    check(lv2_bundle is not None and lv2_probe is not None, "the 'presets' step needs --lv2-bundle and --lv2-probe")
    folder = work / "presets"
    bundle = folder / "Velmora.lv2"
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(lv2_bundle, bundle)
    source = Path(__file__).resolve().parents[1]
    run([sys.executable, str(source.parent / "tools/lv2/fix_description.py"), str(bundle), "--plugin-uri", LV2_URI,
         "--preset", PRESET_URI, str(source / "fixtures/lv2-preset.ttl")])

    check(f"<{PRESET_URI}>" in (bundle / "manifest.ttl").read_text(), "the manifest does not list the preset")
    report = subprocess.run(["sord_validate", *lv2_schema_files(), *map(str, bundle.glob("*.ttl"))],
                            capture_output=True, text=True)
    check(report.returncode == 0 and "Found 0 errors" in report.stdout + report.stderr,
          f"sord_validate with the preset:\n{report.stdout}{report.stderr}")

    info = run(["lv2info", LV2_URI], dict(os.environ, LV2_PATH=str(folder)))
    check(re.search(r"Presets:\s*\n\s*Test sound\s*$", info, re.M), "lv2info lists no preset Test sound:\n" + info)

    probe = run([str(lv2_probe), str(folder), LV2_URI], dict(os.environ, HOME=str(work)))
    programs = re.findall(r"^program: (.*)$", probe, re.M)
    check(len(programs) == 1 and programs[0].startswith("Test sound |"), f"the host's programs:\n{probe}")
    shown = dict(part.split(" = ") for part in programs[0].split(" | ")[1:])
    for name, value in PRESET_VALUES.items():
        check(name in shown and abs(float(shown[name].split()[0]) - value) < 1e-3,
              f"after loading the preset the host shows {name} = {shown.get(name)}, not {value}")
    print(f"listed, valid, and loaded: {programs[0]}")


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
