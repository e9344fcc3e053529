#!/usr/bin/env python3
"""Makes the Windows ZIP with CPack into a folder of its own and fails unless it holds exactly
what a user of the DLL needs, with a SHA-256 list that matches each of them.

    check_package.py BUILD_DIR OUT_DIR
"""
import hashlib
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

EXPECTED = {"sonaq.dll", "sonaq-host.exe", "users-guide.md", "sonaq-host.md", "SHA256SUMS"}


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    build, out = Path(sys.argv[1]), Path(sys.argv[2])
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    subprocess.run(["cpack", "-G", "ZIP", "--config", str(build / "CPackConfig.cmake"), "-B",
                    str(out)], check=True, capture_output=True)
    archives = list(out.glob("*.zip"))
    if len(archives) != 1:
        print("expected one ZIP, found", archives)
        return 1
    problems = []
    with zipfile.ZipFile(archives[0]) as archive:
        names = set(archive.namelist())
        if names != EXPECTED:
            problems.append(f"holds {sorted(names)}, not {sorted(EXPECTED)}")
        listed = {}
        for line in archive.read("SHA256SUMS").decode().splitlines():
            digest, name = line.split("  ", 1)
            listed[name] = digest
        if set(listed) != EXPECTED - {"SHA256SUMS"}:
            problems.append(f"SHA256SUMS lists {sorted(listed)}")
        for name, digest in listed.items():
            if hashlib.sha256(archive.read(name)).hexdigest() != digest:
                problems.append(f"{name}: its SHA-256 is not the listed one")
    for problem in problems:
        print(f"{archives[0].name}: {problem}")
    if not problems:
        print(f"{archives[0].name}: {', '.join(sorted(EXPECTED))}, every sum matches")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
