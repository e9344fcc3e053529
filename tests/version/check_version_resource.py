#!/usr/bin/env python3
"""Reads the version resource back from built Windows files, as Windows shows it in their
properties, and fails unless each carries the build's one version and its own names.

    check_version_resource.py VERSION FILE:DESCRIPTION ...
"""
import sys

import pefile


def strings(path):
    """The StringFileInfo entries of the file's version resource."""
    image = pefile.PE(path, fast_load=True)
    image.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    found = {}
    for info in getattr(image, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    found[key.decode()] = value.decode()
    fixed = image.VS_FIXEDFILEINFO[0] if getattr(image, "VS_FIXEDFILEINFO", None) else None
    return found, fixed


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    version = sys.argv[1]
    release = [int(part) for part in version.split("+")[0].split(".")]
    problems = []
    for argument in sys.argv[2:]:
        path, _, description = argument.partition(":")
        name = path.replace("\\", "/").rsplit("/", 1)[-1]
        found, fixed = strings(path)
        expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "sonaq",
                    "FileDescription": description, "OriginalFilename": name}
        for key, value in expected.items():
            if found.get(key) != value:
                problems.append(f"{name}: {key} is {found.get(key)!r}, not {value!r}")
        if fixed is None:
            problems.append(f"{name}: no fixed file version")
        else:
            numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                       fixed.FileVersionLS >> 16]
            if numbers != release:
                problems.append(f"{name}: file version {numbers}, not {release}")
        print(f"{name}: " + ", ".join(f"{key} {found.get(key)!r}" for key in sorted(expected)))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
