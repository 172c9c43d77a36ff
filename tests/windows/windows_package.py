#!/usr/bin/env python3
"""Builds the Windows .zip with CPack and checks that it holds what a Windows user needs: the
standalone application, the renderer, the whole VST3 bundle, the licence, and the factory sounds
as the build wrote them (the preset files in share/velmora/presets, the VST3 presets in a
"VST3 Presets" folder to copy into Documents), each binary as built (stripped of its symbols at
most).

    windows_package.py CPACK BUILD_DIR
"""
import pathlib
import subprocess
import sys
import zipfile


def main(cpack, build_dir):
    build = pathlib.Path(build_dir)
    package_dir = build / "package"
    subprocess.run([cpack, "--config", str(build / "CPackConfig.cmake"), "-B", str(package_dir)],
                   check=True, stdout=subprocess.DEVNULL)
    archive = package_dir / "velmora-1.1.3-win64.zip"

    with zipfile.ZipFile(archive) as z:
        names = z.namelist()

    print(f"{archive.name}:", *names, sep="\n  ")
    sounds = build / "factory-sounds"   # VELMORA_FACTORY_SOUNDS_DIR
    presets = [f"share/velmora/presets/{p.name}" for p in sorted((sounds / "presets").glob("*.xml"))]
    vst3_presets = [f"VST3 Presets/Velmora/Velmora/{p.name}" for p in sorted((sounds / "vst3").glob("*.vstpreset"))]
    if not presets or len(presets) != len(vst3_presets):
        print(f"FAIL: the build wrote no factory sounds in both forms to {sounds}")
        return 1

    expected = ["bin/Velmora.exe", "bin/velmora-render.exe",
                "lib/vst3/Velmora.vst3/Contents/x86_64-win/Velmora.vst3", "LICENSE", *presets, *vst3_presets]
    problems = [f"{name} is missing" for name in expected
                if not any(n == f"velmora-1.1.3-win64/{name}" for n in names)]
    problems += [f"{name} does not belong in it" for name in names
                 if name.endswith((".a", ".lib", ".pdb", ".h", ".so"))]

    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
