#!/usr/bin/env python3
"""Fails while docs/demo-plot.svg, the README's picture, is not what the tool draws now: it is drawn
again as `make demo-plot` draws it and compared byte for byte.

    check_picture.py SOURCE_DIR TOOL [EMULATOR...]
"""
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    root = Path(sys.argv[1])
    committed = root / "docs" / "demo-plot.svg"
    with tempfile.TemporaryDirectory() as work:
        drawn = Path(work) / "demo-plot.svg"
        subprocess.run([sys.executable, str(root / "scripts" / "make_demo_plot.py"), str(drawn)]
                       + sys.argv[2:], check=True)
        if drawn.read_bytes() != committed.read_bytes():
            print("docs/demo-plot.svg is not what the tool draws now: run `make demo-plot`")
            return 1
    print("docs/demo-plot.svg is what the tool draws")
    return 0


if __name__ == "__main__":
    sys.exit(main())
