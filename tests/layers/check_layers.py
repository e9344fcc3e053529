#!/usr/bin/env python3
"""Fails on an include that runs against the direction of the folders: each folder of src/,
tools/ and host/ may include only its own headers and those of the folders it lists below.
Prints "file:line: ..." for each, so the include can be found at once.

    check_layers.py SOURCE_DIR        check the tree
    check_layers.py --self-test       show that a wrong include is caught
"""
import os
import re
import sys
import tempfile

# folder -> the folders it may include. A folder's own headers are always allowed.
ALLOWED = {
    # The module, from the bottom up.
    "src/base": [],
    "src/platform": ["src/base"],
    "src/frame": ["src/base", "src/platform"],
    "src/stream": ["src/base", "src/platform", "src/frame"],
    "src/script": ["src/base", "src/platform", "src/frame", "src/stream"],
    # The host side, which never sees the module's headers.
    "host": [],
    "host/riff": [],
    "host/fixtures": ["host", "host/riff"],
    # The tool, on top of the host side.
    "tools/util": [],
    "tools/formats": ["tools/util", "host/riff"],
    "tools/signal": ["tools/formats", "tools/util"],
    "tools/module": ["tools/util", "host", "host/fixtures"],
    "tools/report": ["tools/module", "tools/signal", "tools/formats", "tools/util", "host"],
    "tools/plot": ["tools/module", "tools/formats", "tools/util", "host"],
    "tools/compare": ["tools/plot", "tools/signal", "tools/formats", "tools/util", "host/riff"],
    "tools/cli": ["tools/compare", "tools/report", "tools/plot", "tools/module", "tools/signal",
                  "tools/formats", "tools/util", "host", "host/riff", "host/fixtures"],
}
# Where a bare include such as "host_session.h" is found: the host side's include directories.
BARE_ROOTS = ["host", "host/riff", "host/fixtures"]
# Where a folder-qualified include such as "formats/wav_layout.h" is found.
QUALIFIED_ROOTS = ["src", "tools"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    return os.path.dirname(path).replace(os.sep, "/")


def resolve(root, name):
    """The folder (relative to root) whose header `name` names, or None."""
    if "/" in name:
        for base in QUALIFIED_ROOTS:
            if os.path.isfile(os.path.join(root, base, name)):
                return folder_of(base + "/" + name)
        return None
    for base in BARE_ROOTS:
        if os.path.isfile(os.path.join(root, base, name)):
            return base
    return None


def problems(root):
    found = []
    for folder in sorted(ALLOWED):
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for entry in sorted(os.listdir(directory)):
            if not entry.endswith((".h", ".cpp")):
                continue
            relative = folder + "/" + entry
            with open(os.path.join(directory, entry), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    name = match.group(1)
                    target = resolve(root, name)
                    if target is None:
                        found.append(f"{relative}:{number}: includes \"{name}\", which is no "
                                     "header of src/, tools/ or host/ written as its folder "
                                     "expects")
                    elif target != folder and target not in ALLOWED[folder]:
                        found.append(f"{relative}:{number}: includes \"{name}\" of {target}/, "
                                     f"which {folder}/ may not use (it may use: "
                                     f"{', '.join(ALLOWED[folder]) or 'nothing'})")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        for folder, files in {"tools/util": {"text.h": '#include "formats/layout.h"\n'},
                              "tools/formats": {"layout.h": '#include "util/text.h"\n'}}.items():
            os.makedirs(os.path.join(root, folder))
            for name, text in files.items():
                with open(os.path.join(root, folder, name), "w", encoding="utf-8") as out:
                    out.write(text)
        found = problems(root)
        expected = 'tools/util/text.h:1: includes "formats/layout.h" of tools/formats/'
        if len(found) != 1 or not found[0].startswith(expected):
            print("the check missed an upward include:", found)
            return 1
    print("self-test: an upward include is caught")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = problems(sys.argv[1])
    for problem in found:
        print(problem)
    if found:
        return 1
    print(f"every include of {', '.join(sorted(ALLOWED))} runs with the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
