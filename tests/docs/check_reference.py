#!/usr/bin/env python3
"""Fails when docs/sonaq-host.md drifts from the code: every command's options (as the tool's own
--help lists them from its tables) must stand in that command's section, every finding id the
report can give and every JSON key `check --json` and `compare --json` write in the reference;
and when any document names a script function or callback the module does not have.

    check_reference.py SOURCE_DIR TOOL [EMULATOR...]
"""
import re
import subprocess
import sys
from pathlib import Path


def sections(markdown):
    """The text under each '## ' heading, by its first word."""
    found = {}
    for part in re.split(r"^## ", markdown, flags=re.M)[1:]:
        title, _, body = part.partition("\n")
        found[title.split()[0]] = body
    return found


def options_by_command(tool):
    """Each command's options, as `sonaq-host COMMAND --help` lists them from its table; the
    commands as `sonaq-host --help` lists them."""
    top = subprocess.run(tool + ["--help"], capture_output=True, text=True, check=True).stdout
    commands = re.findall(r"^  ([a-z]+) {2,}", top.partition("Commands:")[2].partition("\n\n")[0],
                          flags=re.M)
    options = {}
    for command in commands:
        text = subprocess.run(tool + [command, "--help"], capture_output=True, text=True,
                              check=True).stdout
        names = re.findall(r"^  (--[a-z-]+)", text, flags=re.M)
        options[command] = [name for name in names if name != "--help"]
    return options


def unknown_script_names(root):
    """Script functions and callbacks the README and docs/ name that the module's tables do not
    hold: a script written from the docs would call nothing."""
    script = root / "src" / "script"
    tables = (script / "script_table.cpp").read_text(encoding="utf-8") + \
        (script / "callbacks.cpp").read_text(encoding="utf-8")
    known = set(re.findall(r'\{"((?:On)?Sonaq[A-Za-z]+)"', tables))
    if not known:
        return ["no script functions found in src/script/"]
    problems = []
    for path in [root / "README.md"] + sorted((root / "docs").glob("*.md")):
        text = path.read_text(encoding="utf-8")
        for name in sorted(set(re.findall(r"\b(?:On)?Sonaq[A-Z][A-Za-z]*", text)) - known):
            problems.append(f"{path.relative_to(root)} names {name}, which the module does not "
                            "have")
    return problems


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    root = Path(sys.argv[1])
    tool = sys.argv[3:] + [sys.argv[2]]
    reference = (root / "docs" / "sonaq-host.md").read_text(encoding="utf-8")
    by_heading = sections(reference)
    problems = []

    options = options_by_command(tool)
    if not options:
        problems.append("the tool's --help lists no command's options")
    for command, names in sorted(options.items()):
        section = by_heading.get(command)
        if section is None:
            problems.append(f"no '## {command}' section")
            continue
        for name in names:
            if f"`{name}" not in section:
                problems.append(f"{command} {name} is not in the '## {command}' section")

    report = root / "tools" / "report"
    code = "".join(path.read_text(encoding="utf-8") for path in sorted(report.glob("*.cpp")))
    ids = sorted(set(re.findall(r'AddFinding\(\s*report,\s*"([a-z0-9-]+)"', code)))
    if not ids:
        problems.append("no finding ids found in tools/report/")
    findings = by_heading.get("check", "")
    for finding in ids:
        if f"`{finding}`" not in findings:
            problems.append(f"finding id {finding} is not in the '## check' section")

    writer = (report / "report_json.cpp").read_text(encoding="utf-8")
    keys = set(re.findall(r'Key\("([a-z_]+)"\)', writer))
    for listed in re.findall(r"for \(const char\* key : \{([^}]*)\}\)", writer):
        keys.update(re.findall(r'"([a-z_]+)"', listed))
    if not keys:
        problems.append("no JSON keys found in tools/report/report_json.cpp")
    json_part = findings.partition("### check --json")[2]
    for key in sorted(keys):
        if f"`{key}`" not in json_part:
            problems.append(f"JSON key {key} is not in the 'check --json' part")

    compare = (root / "tools" / "compare" / "compare_report.cpp").read_text(encoding="utf-8")
    compare_keys = set(re.findall(r'Key\("([a-z_]+)"\)', compare))
    if not compare_keys:
        problems.append("no JSON keys found in tools/compare/compare_report.cpp")
    compare_part = by_heading.get("compare", "").partition("### compare --json")[2]
    for key in sorted(compare_keys):
        if f"`{key}`" not in compare_part:
            problems.append(f"JSON key {key} is not in the 'compare --json' part")
    keys |= compare_keys

    # The other commands' --json documents, each under "### COMMAND --json" in its section.
    for command in ("play", "fix", "run", "bench"):
        # The command's file, and the one its report lives in where it has one of its own.
        code = "".join(path.read_text(encoding="utf-8")
                       for path in (root / "tools" / "cli").glob(f"{command}_*.cpp")
                       if path.stem in (f"{command}_command", f"{command}_report"))
        found = set(re.findall(r'Key\("([a-z_]+)"\)', code))
        if not found:
            problems.append(f"no JSON keys found in tools/cli/{command}_command.cpp")
        part = by_heading.get(command, "").partition(f"### {command} --json")[2]
        for key in sorted(found):
            if f"`{key}`" not in part:
                problems.append(f"JSON key {key} is not in the '{command} --json' part")
        keys |= found

    unknown = unknown_script_names(root)
    for problem in problems:
        print(f"docs/sonaq-host.md: {problem}")
    for problem in unknown:
        print(problem)
    if problems or unknown:
        return 1
    print(f"docs/sonaq-host.md names {sum(map(len, options.values()))} options, {len(ids)} finding "
          f"ids and {len(keys)} JSON keys")
    return 0


if __name__ == "__main__":
    sys.exit(main())
