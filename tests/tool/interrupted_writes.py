#!/usr/bin/env python3
"""Ctrl-C (SIGINT) and SIGTERM while `fix` and `play --out-wav` write, sent to the tool as a user's
shell sends them: the tool removes its temporary file, leaves the OUT of an earlier run as it was,
and ends as the signal says, killed by it or with 128 and its number (130, 143), the Windows build
under wine too.
    interrupted_writes.py WORKDIR TOOL [TOOL ARGUMENTS...]   (TOOL may be `wine sonaq-host.exe`)"""
import shutil
import signal
import struct
import subprocess
import sys
import time
from pathlib import Path


def write_wav(path, bits, frames, sparse=False):
    """A stereo 48 kHz PCM file; sparse: its samples zeros the file system need not store."""
    rate, channels = 48000, 2
    block = channels * bits // 8
    size = frames * block
    header = b"RIFF" + struct.pack("<I", 36 + size) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits) + b"data" + struct.pack(
        "<I", size)
    with path.open("wb") as file:
        file.write(header)
        if sparse:
            file.truncate(len(header) + size)
        else:
            file.write(bytes(range(256)) * (size // 256) + bytes(size % 256))


def part_files(folder):
    return sorted(path.name for path in folder.glob(".sonaq-*.part"))


def writing(folder):
    """Whether a temporary file in `folder` holds bytes yet."""
    for name in part_files(folder):
        try:
            if (folder / name).stat().st_size > 0:
                return True
        except FileNotFoundError:
            pass
    return False


def interrupted(tool, arguments, folder, sent):
    """What is wrong after `sent` reaches the tool while it writes, or None."""
    old = b"an earlier run's OUT"
    (folder / "out.wav").write_bytes(old)
    child = subprocess.Popen(tool + arguments, cwd=folder, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    # The signal goes once the temporary file holds its first bytes, whenever that is: the tool
    # is writing.
    while not writing(folder):
        if child.poll() is not None:
            return f"it ended (status {child.returncode}) before it wrote anything"
        time.sleep(0.01)
    child.send_signal(sent)
    status = child.wait()
    problems = []
    if status not in (-sent, 128 + sent):
        problems.append(f"status {status}, not killed by signal {int(sent)} nor {128 + sent}")
    # A temporary file marked to go when its last handle closes goes when the system closes the
    # ended process's handles: under wine the server does that a moment after the process that
    # was signalled is gone, so the file is given a few seconds to go.
    waited = 0
    while part_files(folder) and waited < 500:
        time.sleep(0.01)
        waited += 1
    if part_files(folder):
        problems.append(f"left {', '.join(part_files(folder))}")
    if (folder / "out.wav").read_bytes() != old:
        problems.append("OUT of the earlier run changed")
    return "; ".join(problems) or None


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    folder = Path(sys.argv[1])
    tool = sys.argv[2:]
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    # Long enough that neither is done before the signal: a fix that resamples 1.5 GB of 24-bit
    # samples, a play that repeats for days.
    write_wav(folder / "long24.wav", 24, 250_000_000, sparse=True)
    write_wav(folder / "tone.wav", 16, 4800)
    commands = {
        "fix": ["fix", "--rate", "44100", "long24.wav", "out.wav"],
        "play --out-wav": ["play", "--repeat", "--seconds", "1000000", "--out-wav", "out.wav",
                           "tone.wav"],
    }
    failures = 0
    for name, arguments in commands.items():
        for sent in (signal.SIGINT, signal.SIGTERM):
            # A folder for each, so that nothing one leaves misleads the next.
            case = folder / f"{arguments[0]}-{sent.name}"
            case.mkdir()
            for made in ("long24.wav", "tone.wav"):
                (case / made).symlink_to(folder / made)
            problem = interrupted(tool, arguments, case, sent)
            print(f"{name}, {sent.name}: {problem or 'removed its temporary file'}")
            failures += problem is not None
    shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
