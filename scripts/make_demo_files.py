#!/usr/bin/env python3
"""Writes the demo's example files: a stereo 48 kHz tone as a WAV file and a raw file of
big-endian stereo samples, as the module's stream carries them."""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 48000


def tone(seconds, left_hz, right_hz, amplitude=12000):
    frames = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        frames.append((int(amplitude * math.sin(2 * math.pi * left_hz * t)),
                       int(amplitude * math.sin(2 * math.pi * right_hz * t))))
    return frames


def main(directory):
    out = Path(directory)
    out.mkdir(parents=True, exist_ok=True)
    with wave.open(str(out / "tone-48k-stereo.wav"), "wb") as wav:
        wav.setnchannels(2)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(b"".join(struct.pack("<hh", l, r) for l, r in tone(3.0, 440, 660)))
    # A rising sweep, already in stream order: big-endian 16-bit pairs.
    sweep = []
    phase = 0.0
    for i in range(2 * RATE):
        phase += 2 * math.pi * (200 + 900 * i / (2 * RATE)) / RATE
        sample = int(10000 * math.sin(phase))
        sweep.append(struct.pack(">hh", sample, -sample))
    (out / "sweep-48k-stereo.raw").write_bytes(b"".join(sweep))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/demo")
