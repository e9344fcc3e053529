#!/usr/bin/env python3
"""Checks a demo stream against its source: a WAV file's samples must come back byte-swapped,
a raw file's bytes unchanged, and a WAV file written back from a stream must hold the source's
samples. Usage: verify_demo.py wav|raw|wav-back SOURCE OUTPUT"""
import sys
import wave


def frames(path):
    with wave.open(path, "rb") as wav:
        return wav.readframes(wav.getnframes())


def main(kind, source, stream):
    got = open(stream, "rb").read() if kind != "wav-back" else frames(stream)
    if kind == "wav-back":
        expected = frames(source)
    elif kind == "wav":
        samples = frames(source)
        expected = bytearray(samples)
        expected[0::2], expected[1::2] = samples[1::2], samples[0::2]
    else:
        expected = open(source, "rb").read()
    if got != bytes(expected):
        first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                     min(len(got), len(expected)))
        print(f"FAIL {stream}: {len(got)} bytes, expected {len(expected)}; first difference at "
              f"byte {first}")
        return 1
    how = {"wav": " byte-swapped", "raw": "", "wav-back": "'s samples"}[kind]
    print(f"ok   {stream}: {len(got)} bytes equal the source{how}")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
