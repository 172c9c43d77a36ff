#!/usr/bin/env python3
"""Corrects the LV2 bundle's data files that the framework's generator writes after linking.

The generator's files fail the LV2 schema check and mislead hosts:
  ui.ttl        lists ui:noUserResize as extension data (it is a feature) and opts:interface as an
                optional feature (it is extension data);
  manifest.ttl  holds a preset without a label whose state is an undeclared program property,
                which hosts list as a nameless preset of a synth that has no programs;
  dsp.ttl       gives the plug-in a maintainer and a release without declaring it a doap:Project,
                an empty homepage and e-mail (<>, which hosts show as the path of dsp.ttl), and no
                parameter units; nor does it declare the property that holds the plug-in's state,
                which a preset's state uses.

This step rewrites those statements in place and keeps everything else the generator wrote (the
URIs, the ports, the parameters and so the state format), so that saved sessions still load.
The presets in the list given with --presets (one "<preset URI> <Turtle file>" a line, the file
relative to the list's folder; tools/sounds writes it) are copied into the bundle and listed in
manifest.ttl; any other Turtle file in the bundle that the generator did not write (a preset
since removed) is deleted. The parameters in the list given with --units (one "<parameter ID>
<LV2 unit>" a line, which tools/sounds writes from the parameter table) get their unit.

Each fix names the generator's exact text (neither text contains the other); when that text is
neither there nor already fixed
(a new framework version), the step fails and says which fix, rather than leave a bundle half
corrected. Running it again on a corrected bundle changes nothing.

Usage: fix_lv2_description.py BUNDLE --plugin-uri URI [--presets LIST] [--units LIST]
"""

import argparse
import sys
from pathlib import Path

UI_FIXES = [
    ("ui:noUserResize is a feature, not extension data",
     "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n",
     "\t\topts:interface ,\n\t\tui:resize ;\n"),
    ("opts:interface is extension data, not a feature",
     "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;\n",
     "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:options ;\n"),
]

DSP_FIXES = [
    ("the plug-in is the project that has a maintainer and releases",
     "\ta lv2:InstrumentPlugin ;\n",
     "\ta lv2:InstrumentPlugin , doap:Project ;\n"),
    ("no empty homepage or e-mail",
     "\t\tfoaf:name \"Velmora\" ;\n\t\tfoaf:homepage <> ;\n\t\tfoaf:mbox <> ;\n\t] ;\n",
     "\t\tfoaf:name \"Velmora\" ;\n\t] ;\n"),
]


def unit_fixes(units):
    """The fix that gives each parameter of the unit list its unit."""
    return [(f"the unit of {parameter}",
             f"plug:{parameter}\n\ta lv2:Parameter ;\n\trdfs:label",
             f"plug:{parameter}\n\ta lv2:Parameter ;\n\tunits:unit {unit} ;\n\trdfs:label")
            for parameter, unit in units]


# The property under which the framework's wrapper stores the whole state (<URI>:StateString),
# declared so that presets, which hold it, pass the schema check.
STATE_PROPERTY = """
plug:StateString
\ta rdf:Property ;
\trdfs:label "Velmora state" ;
\trdfs:comment "The synth's whole state, as the plug-in stores it in sessions and presets." ;
\trdfs:range xsd:string .
"""


class FixFailed(Exception):
    pass


def with_fixes(name, text, fixes):
    """The text of the data file `name` with the fixes applied."""
    for title, generated, fixed in fixes:
        if text.count(generated) == 1:
            text = text.replace(generated, fixed)
        elif generated not in text and text.count(fixed) == 1:
            continue   # fixed before
        else:
            raise FixFailed(f"{name}: the generator's text for \"{title}\" is not there as expected:\n{generated}")

    return text


def with_state_property(name, text):
    for prefix in ("plug", "rdf", "rdfs", "xsd"):
        if f"@prefix {prefix}:" not in text:
            raise FixFailed(f"{name}: the generator no longer declares the prefix {prefix}:")

    if "plug:StateString\n" in text:
        return text

    return text.rstrip("\n") + "\n" + STATE_PROPERTY


def manifest_without_presets(text):
    """The generator's manifest with its preset entries (blocks of statements ending in " .")
    left out: its only presets are the processor's programs, and this synth has none."""
    blocks, current = [], []

    for line in text.splitlines(keepends=True):
        current.append(line)

        if line.rstrip().endswith(" .") or line.startswith("@prefix"):
            blocks.append("".join(current))
            current = []

    blocks.append("".join(current))
    return "".join(b for b in blocks if "a pset:Preset" not in b).rstrip("\n") + "\n"


def preset_entry(preset_uri, plugin_uri, file_name):
    return (f"\n<{preset_uri}>\n"
            f"\ta pset:Preset ;\n"
            f"\tlv2:appliesTo <{plugin_uri}> ;\n"
            f"\trdfs:seeAlso <{file_name}> .\n")


# The data files that the framework's generator writes; every other Turtle file is a preset's.
GENERATED_FILES = {"manifest.ttl", "dsp.ttl", "ui.ttl"}


def read_preset_list(path):
    """The (URI, file) pairs of a preset list."""
    presets = []

    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        fields = line.split()

        if len(fields) != 2 or fields[1] in GENERATED_FILES or not fields[1].endswith(".ttl"):
            raise FixFailed(f"{path}:{number}: not a preset URI and the name of a preset's Turtle file: {line!r}")

        presets.append((fields[0], path.parent / fields[1]))

    return presets


def read_unit_list(path):
    """The (parameter ID, LV2 unit) pairs of a unit list."""
    units = []

    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        fields = line.split()

        if len(fields) != 2 or not fields[1].startswith("units:"):
            raise FixFailed(f"{path}:{number}: not a parameter ID and an LV2 unit: {line!r}")

        units.append((fields[0], fields[1]))

    return units


def fixed_manifest(text, plugin_uri, presets):
    text = manifest_without_presets(text)

    for prefix in ("lv2", "rdfs", "pset"):
        if f"@prefix {prefix}:" not in text:
            raise FixFailed(f"manifest.ttl: the generator no longer declares the prefix {prefix}:")

    for preset_uri, source in presets:
        text += preset_entry(preset_uri, plugin_uri, source.name)

    return text


def fix_bundle(bundle, plugin_uri, preset_list, unit_list):
    """Works out every new text first and only then writes: a bundle that cannot be fixed as a
    whole is left as it was."""
    presets = read_preset_list(preset_list) if preset_list else []
    units = read_unit_list(unit_list) if unit_list else []
    preset_bytes = {source.name: source.read_bytes() for _, source in presets}

    def read(name):
        return (bundle / name).read_text(encoding="utf-8")

    texts = {
        "ui.ttl": with_fixes("ui.ttl", read("ui.ttl"), UI_FIXES),
        "dsp.ttl": with_state_property("dsp.ttl", with_fixes("dsp.ttl", read("dsp.ttl"), DSP_FIXES + unit_fixes(units))),
        "manifest.ttl": fixed_manifest(read("manifest.ttl"), plugin_uri, presets),
    }

    for old in bundle.glob("*.ttl"):
        if old.name not in GENERATED_FILES:
            old.unlink()

    for name, content in preset_bytes.items():
        (bundle / name).write_bytes(content)

    for name, text in texts.items():
        (bundle / name).write_text(text, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bundle", type=Path)
    parser.add_argument("--plugin-uri", required=True)
    parser.add_argument("--presets", type=Path, metavar="LIST",
                        help="a list of presets to copy into the bundle and list in the manifest")
    parser.add_argument("--units", type=Path, metavar="LIST",
                        help="a list of the parameters' units to declare (\"<parameter ID> <LV2 unit>\" a line)")
    arguments = parser.parse_args()

    try:
        fix_bundle(arguments.bundle, arguments.plugin_uri, arguments.presets, arguments.units)
    except (FixFailed, OSError) as error:
        print(f"fix_lv2_description.py: {error}", file=sys.stderr)
        return 1

    return 0


if __name__ == "__main__":
    sys.exit(main())
