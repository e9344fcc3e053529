#!/usr/bin/env python3
"""Writes the demo's example files: a stereo 48 kHz tone as a WAV file, a short phrase of plucked
notes as a WAV file for the README's picture, and a raw file of big-endian stereo samples, as the
module's stream carries them; and the files the README's examples use: a prompt with a tag after
its samples, a 16 kHz mono µ-law prompt, a folder of prompts other programs wrote, and a
chime and a recording of it as the other end of a bus might capture it."""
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


def ulaw(sample):
    """G.711 µ-law of a 16-bit sample."""
    bias, clip = 0x84, 32635
    sign = 0x80 if sample < 0 else 0
    magnitude = min(abs(sample), clip) + bias
    exponent = 7
    while exponent > 0 and not magnitude & (0x4000 >> (7 - exponent)):
        exponent -= 1
    mantissa = (magnitude >> (exponent + 3)) & 0x0F
    return ~(sign | exponent << 4 | mantissa) & 0xFF


def riff(fmt, data, trailer=b""):
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data + trailer
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm16(channels, rate, frames):
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    return fmt, b"".join(struct.pack("<" + "h" * channels, *frame) for frame in frames)


def voice(seconds, rate, hz, amplitude=9000):
    """A vowel-like tone that swells and fades, so its loop does not click."""
    count = int(seconds * rate)
    frames = []
    for i in range(count):
        t = i / rate
        envelope = math.sin(math.pi * i / count)
        value = amplitude * envelope * (math.sin(2 * math.pi * hz * t) +
                                        0.4 * math.sin(6 * math.pi * hz * t)) / 1.4
        frames.append((int(value),))
    return frames


def examples(out):
    # A prompt whose tagger put an ID3 tag after the samples, which the module would play.
    fmt, data = pcm16(2, RATE, [(l // 2, r // 2) for l, r in tone(0.1, 440, 660)])
    tag = b"id3 " + struct.pack("<I", 128) + bytes(128)
    (out / "prompt.wav").write_bytes(riff(fmt, data, tag))
    # A telephone prompt: 16 kHz, mono, µ-law.
    samples = [frame[0] for frame in voice(0.5, 16000, 300)]
    fmt = struct.pack("<HHIIHHH", 7, 1, 16000, 16000, 1, 8, 0)
    (out / "prompt-16k-ulaw.wav").write_bytes(riff(fmt, bytes(ulaw(s) for s in samples)))
    prompts = out / "prompts"
    prompts.mkdir(exist_ok=True)
    for name, rate, hz in (("hello", 22050, 220), ("goodbye", 44100, 330)):
        fmt, data = pcm16(1, rate, voice(0.4, rate, hz))
        (prompts / (name + ".wav")).write_bytes(riff(fmt, data))
    # An announcement chime, a sweep up on the left and down on the right, as a test plays it,
    # and as the other end of the bus recorded it: 12.5 ms late, 3 dB quieter, a little noise.
    chime = []
    up = down = 0.0
    for i in range(2 * RATE):
        up += 2 * math.pi * (300 + 1200 * i / (2 * RATE)) / RATE
        down += 2 * math.pi * (1500 - 1200 * i / (2 * RATE)) / RATE
        fade = min(1.0, i / 480, (2 * RATE - 1 - i) / 480)
        chime.append((int(9000 * fade * math.sin(up)), int(9000 * fade * math.sin(down))))
    fmt, data = pcm16(2, RATE, chime)
    (out / "chime.wav").write_bytes(riff(fmt, data))
    frames = [(0, 0)] * int(0.0125 * RATE)
    noise = 1
    for l, r in chime:
        noise = (noise * 1103515245 + 12345) % 2 ** 31
        hiss = (noise >> 16) % 21 - 10
        frames.append((int(l * 0.708) + hiss, int(r * 0.708) - hiss))
    fmt, data = pcm16(2, RATE, frames)
    (out / "recorded.wav").write_bytes(riff(fmt, data))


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
    examples(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/demo")
