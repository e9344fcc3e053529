#!/usr/bin/env python3
"""Runs every example of the README's sonaq-host part and of each document in docs/ as written,
each document in a fresh folder of the files `make demo` makes, and fails where one fails or
prints other than the document shows; and runs every scenario docs/scenarios.md shows, which must
pass.

    check_readme.py SOURCE_DIR TOOL [EMULATOR...]

A code block's lines that start with "$ " are commands (a line ending in a backslash goes on);
the lines after one, up to the next, are what it prints. Commands run in the folder of demo
files, which `cd build/demo` names; `sonaq-host` is the tool under test. A command may exit 0 or
1 (check's "will not play"), never more.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path


def examples(part):
    """(command, expected output lines) in the order `part` shows them."""
    found = []
    for block in re.findall(r"^```\n(.*?)^```", part, flags=re.M | re.S):
        lines = block.splitlines()
        i = 0
        while i < len(lines):
            if not lines[i].startswith("$ "):
                i += 1
                continue
            command = lines[i][2:]
            while command.endswith("\\") and i + 1 < len(lines):
                i += 1
                command = command[:-1] + " " + lines[i].strip()
            i += 1
            shown = []
            while i < len(lines) and not lines[i].startswith("$ "):
                shown.append(lines[i])
                i += 1
            found.append((command, shown))
    return found


def run_document(root, tool, name, part):
    """Every example of `part`, in a folder of its own; answers the problems and how many ran."""
    problems = []
    ran = 0
    with tempfile.TemporaryDirectory() as work:
        demo = Path(work) / "build" / "demo"
        subprocess.run([sys.executable, str(root / "scripts" / "make_demo_files.py"), str(demo)],
                       check=True)
        cwd = demo
        for command, shown in examples(part):
            words = shlex.split(command)
            if words[:1] == ["cd"]:
                cwd = Path(work) / words[1]
                continue
            redirect = None
            if ">" in words:
                at = words.index(">")
                redirect = cwd / words[at + 1]
                words = words[:at]
            if words[0] != "sonaq-host":
                problems.append(f"{name}: '{command}': not a sonaq-host command")
                continue
            # The shell's own expansion of a pattern, in the folder.
            operands = []
            for word in words[1:]:
                matches = sorted(str(p.relative_to(cwd)) for p in cwd.glob(word)) \
                    if any(c in word for c in "*?") else []
                operands += matches or [word]
            result = subprocess.run(tool + operands, cwd=cwd, capture_output=True, text=True,
                                    env=dict(os.environ, WINEDEBUG="-all"))
            ran += 1
            if result.returncode > 1:
                problems.append(f"{name}: '{command}' exits {result.returncode}: "
                                f"{result.stderr.strip()}")
                continue
            if redirect is not None:
                redirect.write_text(result.stdout)
            if shown and result.stdout.splitlines() != shown:
                problems.append(f"{name}: '{command}' prints\n{result.stdout}which it shows as\n"
                                + "\n".join(shown))
    return problems, ran


def run_scenarios(tool, name, text):
    """Every code block of `text` as a scenario file; answers the problems and how many ran."""
    problems = []
    blocks = re.findall(r"^```\n(.*?)^```", text, flags=re.M | re.S)
    with tempfile.TemporaryDirectory() as work:
        for number, block in enumerate(blocks, 1):
            scenario = Path(work) / f"example-{number}.scn"
            scenario.write_text(block, encoding="utf-8")
            result = subprocess.run(tool + ["run", str(scenario)], capture_output=True, text=True,
                                    env=dict(os.environ, WINEDEBUG="-all"))
            if result.returncode != 0:
                problems.append(f"{name}: scenario {number} exits {result.returncode}:\n"
                                f"{result.stdout}{result.stderr}")
    return problems, len(blocks)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    root = Path(sys.argv[1])
    tool = sys.argv[3:] + [sys.argv[2]]
    readme = (root / "README.md").read_text(encoding="utf-8")
    documents = {"README.md": readme.partition("## sonaq-host")[2].partition("\n## ")[0]}
    for path in sorted((root / "docs").glob("*.md")):
        documents[f"docs/{path.name}"] = path.read_text(encoding="utf-8")
    problems = []
    ran = 0
    for name, part in documents.items():
        found, count = run_document(root, tool, name, part)
        problems += found
        ran += count
    found, scenarios = run_scenarios(tool, "docs/scenarios.md", documents["docs/scenarios.md"])
    problems += found
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{ran} examples of the README and docs/ run as shown; docs/scenarios.md's "
          f"{scenarios} scenario file(s) pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
