#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/. Deterministic, so the
committed files only change when this script does."""
import random
import struct
from pathlib import Path


def wav(fmt_size=16, tag=1, channels=2, rate=48000, bits=16, chunks=(), samples=b"\x01\x02\x03\x04"):
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * channels * 2, channels * 2, bits)
    fmt += b"\0" * (fmt_size - 16) if fmt_size > 16 else b""
    body = b"WAVE" + b"fmt " + struct.pack("<I", fmt_size) + fmt[:max(fmt_size, 16)]
    for chunk_id, chunk in chunks:
        body += chunk_id + struct.pack("<I", len(chunk)) + chunk
    body += b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def with_data_size(data, size):
    at = data.index(b"data") + 4
    return data[:at] + struct.pack("<I", size) + data[at + 4:]


def rf64(form, samples):
    fmt = wav()[12:36]
    ds64 = b"ds64" + struct.pack("<IQQQI", 28, 0, len(samples), len(samples) // 4, 0)
    return (form + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt + b"data" +
            struct.pack("<I", 0xFFFFFFFF) + samples)


def main():
    root = Path(__file__).resolve().parent.parent / "fuzz" / "corpus"
    headers = {
        "plain": wav(),
        "fmt18": wav(fmt_size=18),
        "fmt40": wav(fmt_size=40),
        "list": wav(chunks=[(b"LIST", b"INFOabcd")]),
        "two-chunks": wav(chunks=[(b"LIST", b"ab"), (b"fact", b"cd")]),
        "mono": wav(channels=1),
        "rate44": wav(rate=44100),
        "extensible": wav(fmt_size=40, tag=0xFFFE),
        "cut": wav()[:30],
        "big-chunk": wav(chunks=[(b"LIST", b"")])[:44 - 8] + b"LIST" + struct.pack("<I", 0x80000000),
    }
    out = root / "wav_header"
    out.mkdir(parents=True, exist_ok=True)
    for name, data in headers.items():
        (out / name).write_bytes(bytes([4, 1]) + data)

    out = root / "path_rules"
    out.mkdir(parents=True, exist_ok=True)
    paths = {
        "plain": (b"C:\\audio", b"song.wav", b"C:\\Tool\\bin\\host.exe"),
        "dotdot": (b"", b"..\\audio\\a.wav", b"C:\\Tool\\bin\\host.exe"),
        "absolute": (b"D:\\x\\", b"E:\\a.wav", b""),
        "long": (b"C:\\" + b"d" * 250, b"n" * 40 + b".wav", b"C:\\" + b"e" * 255),
        "dotted": (b"C:\\my.dir", b"a..b.wav", b"host.exe"),
    }
    for name, (directory, file_name, executable) in paths.items():
        (out / name).write_bytes(directory + b"\0" + file_name + b"\0" + executable)

    out = root / "session"
    out.mkdir(parents=True, exist_ok=True)
    generator = random.Random(20261222)
    for index in range(8):
        (out / f"random-{index}").write_bytes(bytes(generator.randrange(256) for _ in range(160)))
    # One raw file played once in small buffers, and one session of nothing but submissions.
    (out / "raw-once").write_bytes(bytes([0] + [2, 6] * 40))
    (out / "submits").write_bytes(bytes([1] + [1, 7] * 60))

    # The scenario reader is also given the scenarios the tests run, from where they stand (see
    # fuzz/CMakeLists.txt and scripts/fuzz.sh). Here: a line that once aborted the tool instead of
    # being refused, and bytes that are no text in a comment and in an expect line, as fuzzing
    # once made them.
    out = root / "scenario"
    out.mkdir(parents=True, exist_ok=True)
    (out / "negative-size.scn").write_bytes(b"write x.raw raw -5\n")
    (out / "high-bytes-comment.scn").write_bytes(
        b"# Host answers" + bytes([0xFF] * 21 + [0xFD] + [0xFF] * 10) + b"\n"
        b"host version 1 0\nhost callback OnSonaqState absent\n"
        b"host callback OnSonaqError refuse parambe an array\n"
        b"call SonaqSetFile missing.raw\nrelease\nexpect nothing\n")
    (out / "high-bytes-expect.scn").write_bytes(
        b"write short.raw raw 100\nbind stream\nbind script\nskip\n"
        b"call SonaqSetDefaultPath $DIR\nopen 4\ncall SonaqSetRepeat 1\n"
        b"call SonaqSetFile short.raw\nexpect OnSonaqState 1 short.raw\nsubmit 3 250\n"
        b"expect Ret" + bytes([0xFF] * 8) + b"urnBuffer 250\nexpect nothing\n")

    # The tool's WAV reading: shapes other programs write, and one with 61,696 channels that was
    # once slow to report.
    guid = lambda tag: struct.pack("<H", tag) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    extensible = struct.pack("<HHI", 22, 24, 0x3F) + guid(1)
    reports = {
        "plain": wav(samples=bytes(range(64))),
        "extensible-24": wav(fmt_size=40, tag=0xFFFE, channels=6, bits=24)[:36] + extensible +
                         b"data" + struct.pack("<I", 36) + bytes(36),
        "float": wav(tag=3, bits=32, chunks=[(b"fact", bytes(4))], samples=bytes(16)),
        "trailer": wav(samples=bytes(16)) + b"id3 " + struct.pack("<I", 3) + b"abc\0",
        "raw": bytes(range(40)),
        "many-channels": wav(samples=bytes(64))[:22] + struct.pack("<H", 61696) +
                         wav(samples=bytes(64))[24:],
        # Sizes that say nothing true, and the 64-bit forms that say them elsewhere.
        "data-size-0": with_data_size(wav(samples=bytes(range(64))), 0),
        "data-size-ones": with_data_size(wav(samples=bytes(range(64))), 0xFFFFFFFF),
        "rf64": rf64(b"RF64", bytes(range(64))),
        "bw64": rf64(b"BW64", bytes(range(64))),
        # Big-endian RIFF, Wave64 and CAF, which no reader of the module's takes.
        "rifx": b"RIFX" + wav(samples=bytes(16))[4:],
        "w64": b"riff" + bytes([0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0]) +
               bytes(40),
        "caf": b"caff" + bytes([0, 1, 0, 0]) + b"desc" + bytes(40),
        # Many chunks before and after the data, and samples long enough for several blocks.
        "many-chunks": wav(chunks=[(b"LIST", b"ab")] * 200, samples=bytes(range(256)) * 4) +
                       (b"JUNK" + struct.pack("<I", 2) + b"zz") * 200,
    }
    out = root / "wav_report"
    out.mkdir(parents=True, exist_ok=True)
    for name, data in reports.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
