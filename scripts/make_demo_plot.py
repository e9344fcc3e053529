#!/usr/bin/env python3
"""Draws the README's picture with the tool: a phrase of notes, the next file taking over after the
short gap the last buffer leaves, its end, and no file to stream; made from the demo's files in a
folder of their own, so that the same command always draws the same picture.

    make_demo_plot.py OUT.svg TOOL [EMULATOR...]
"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    out = Path(sys.argv[1]).resolve()
    tool = sys.argv[3:] + [sys.argv[2]]
    with tempfile.TemporaryDirectory() as work:
        files = Path(work) / "demo"
        subprocess.run([sys.executable, str(Path(__file__).with_name("make_demo_files.py")),
                        str(files)], check=True)
        subprocess.run(tool + ["play", "--dir", str(files), "phrase-48k-stereo.wav", "--next",
                               "sweep-48k-stereo.raw", "--buffer-bytes", "16384", "--plot",
                               str(out), "--plot-width", "1200"],
                       check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, WINEDEBUG="-all"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
