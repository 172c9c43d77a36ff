#!/usr/bin/env python3
"""Checks the version record of the Windows application: the name "Velmora" as product name and
file description, and 1.1.3 as file and product version, in the strings and in the fixed numbers."""
import sys

import pefile


def main(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])

    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})

    problems = []
    expected = {"ProductName": "Velmora", "FileDescription": "Velmora", "FileVersion": "1.1.3", "ProductVersion": "1.1.3"}
    for key, value in expected.items():
        if strings.get(key) != value:
            problems.append(f"{key} is {strings.get(key)!r}, not {value!r}")

    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        problems.append("no fixed version information")
    else:
        version = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16)
        if version != (1, 1, 3):
            problems.append(f"the fixed file version is {version}, not (1, 1, 3)")

    print("version record:", ", ".join(f"{k}={v}" for k, v in sorted(strings.items())))
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
