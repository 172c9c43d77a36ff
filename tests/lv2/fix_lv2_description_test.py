#!/usr/bin/env python3
"""The LV2 description step fixes a bundle as a whole or not at all: given a bundle whose dsp.ttl
it cannot fix (a new framework's text), it fails and leaves every file as it was; given the
generator's text, it fixes all three files."""

import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from checks import CheckFailed, check  # noqa: E402

SCRIPT = Path(__file__).resolve().parents[2] / "plugin" / "fix_lv2_description.py"
PREFIXES = "".join(f"@prefix {p}: <urn:{p}#> .\n" for p in ("plug", "rdf", "rdfs", "xsd", "lv2", "pset", "doap", "foaf", "units"))

UI = ("<urn:ui>\n\tlv2:extensionData\n\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n"
      "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;\n")
DSP = (PREFIXES + "<urn:velmora>\n\ta lv2:InstrumentPlugin ;\n\tdoap:maintainer [\n"
       "\t\tfoaf:name \"Velmora\" ;\n\t\tfoaf:homepage <> ;\n\t\tfoaf:mbox <> ;\n\t] ;\n\trdfs:label \"Velmora\" .\n"
       + "".join(f"plug:{p}\n\ta lv2:Parameter ;\n\trdfs:label \"{p}\" .\n" for p in ("gain", "color", "space")))
MANIFEST = PREFIXES + "<urn:velmora>\n\ta lv2:Plugin ;\n\trdfs:seeAlso <dsp.ttl> .\n"


def bundle(folder, dsp):
    folder.mkdir()
    (folder / "ui.ttl").write_text(UI)
    (folder / "dsp.ttl").write_text(dsp)
    (folder / "manifest.ttl").write_text(MANIFEST)
    (folder / "old-preset.ttl").write_text("a preset since removed\n")
    return {path.name: path.read_bytes() for path in folder.iterdir()}


def fix(folder):
    units = folder.parent / f"{folder.name}-units.txt"
    units.write_text("gain units:db\ncolor units:coef\nspace units:coef\n")
    return subprocess.run([sys.executable, str(SCRIPT), str(folder), "--plugin-uri", "urn:velmora", "--units", str(units)],
                          capture_output=True, text=True, timeout=60)


def check_unfixable_bundle_is_left_alone(work):
    folder = work / "unfixable"
    before = bundle(folder, DSP.replace("a lv2:InstrumentPlugin ;", "a lv2:InstrumentPlugin, lv2:Plugin ;"))
    result = fix(folder)
    check(result.returncode == 1 and "dsp.ttl" in result.stderr, f"exit {result.returncode}: {result.stderr!r}")
    after = {path.name: path.read_bytes() for path in folder.iterdir()}
    check(after == before, f"files changed: {sorted(n for n in before if after.get(n) != before[n])}")


def check_fixable_bundle_is_fixed(work):
    folder = work / "fixable"
    before = bundle(folder, DSP)
    result = fix(folder)
    check(result.returncode == 0, f"exit {result.returncode}: {result.stderr!r}")
    after = {path.name: path.read_bytes() for path in folder.iterdir()}
    check(sorted(after) == ["dsp.ttl", "manifest.ttl", "ui.ttl"], f"left {sorted(after)}")
    check(after["ui.ttl"] != before["ui.ttl"] and after["dsp.ttl"] != before["dsp.ttl"], "not fixed")
    check(b"plug:gain\n\ta lv2:Parameter ;\n\tunits:unit units:db ;" in after["dsp.ttl"]
          and b"plug:space\n\ta lv2:Parameter ;\n\tunits:unit units:coef ;" in after["dsp.ttl"]
          and b"plug:StateString" in after["dsp.ttl"], "dsp.ttl not fixed")


def main():
    with tempfile.TemporaryDirectory() as work:
        try:
            check_unfixable_bundle_is_left_alone(Path(work))
            check_fixable_bundle_is_fixed(Path(work))
        except CheckFailed as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1

    print("fix_lv2_description.py: both bundles as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
