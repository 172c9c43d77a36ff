#!/usr/bin/env python3
"""Checks the Windows binaries as a user receives them:
- the application's version record: "Velmora" as product name and file description, 1.1.3 as file
  and product version, in the strings and in the fixed numbers;
- every binary (application, VST3 plug-in, renderer) imports only DLLs that come with Windows, so
  that copying it is enough to run it.

    windows_binaries.py APPLICATION.exe OTHER_BINARY...
"""
import sys

import pefile

# The DLLs of Windows itself that the framework's code uses; a C++ runtime, a thread library or an
# image library of the compiler's would make the binary depend on files a user does not have.
WINDOWS_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll", "dwrite.dll", "dxgi.dll",
    "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll",
    "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll", "version.dll",
    "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll", "dwmapi.dll", "winspool.drv", "uuid.dll",
}


def version_problems(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})

    print("version record:", ", ".join(f"{k}={v}" for k, v in sorted(strings.items())))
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
    return problems


def import_problems(path, pe):
    imported = sorted({entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])})
    print(f"{path}: imports {', '.join(imported)}")
    foreign = [dll for dll in imported if dll not in WINDOWS_DLLS and not dll.startswith("api-ms-win-")]
    return [f"{path} imports {dll}, which does not come with Windows" for dll in foreign]


def main(application, *others):
    directories = [pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"], pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]]
    problems = []
    for path in (application, *others):
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(directories=directories)
        if path == application:
            problems += version_problems(pe)
        problems += import_problems(path, pe)

    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
