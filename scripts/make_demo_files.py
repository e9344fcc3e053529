#!/usr/bin/env python3
"""Writes the demo's example files: a stereo 48 kHz tone as a WAV file, a short phrase of plucked
notes as a WAV file for the README's picture, and a raw file of big-endian stereo samples, as the
module's stream carries them."""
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


def phrase():
    """Five notes, each struck and dying away, the way music looks in an audio editor."""
    frames = []
    for note, hz in enumerate([262, 330, 392, 523, 392]):
        length = int(0.5 * RATE)
        for i in range(length):
            t = i / RATE
            level = 20000 * math.exp(-5 * t) * (1 - math.exp(-400 * t))
            value = level * (math.sin(2 * math.pi * hz * t) + 0.3 * math.sin(4 * math.pi * hz * t))
            frames.append((int(value / 1.3), int(value / 1.3 * (0.6 + 0.1 * note))))
    return frames


def main(directory):
    out = Path(directory)
    out.mkdir(parents=True, exist_ok=True)
    with wave.open(str(out / "tone-48k-stereo.wav"), "wb") as wav:
        wav.setnchannels(2)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(b"".join(struct.pack("<hh", l, r) for l, r in tone(3.0, 440, 660)))
    with wave.open(str(out / "phrase-48k-stereo.wav"), "wb") as wav:
        wav.setnchannels(2)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(b"".join(struct.pack("<hh", l, r) for l, r in phrase()))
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
