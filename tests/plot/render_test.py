#!/usr/bin/env python3
"""Plays a file that is half tone and half silence with `sonaq-host play --plot`, checks the SVG
with xmllint, renders it with rsvg-convert at the width asked for, and reads the PNG back: the
waveform's colour must stand where the tone is and nowhere where the stream is silent.
    render_test.py WORKDIR TOOL [TOOL ARGUMENTS...]   (TOOL may be `wine sonaq-host.exe`)"""
import math
import struct
import subprocess
import sys
import zlib
from pathlib import Path

WIDTH = 800
# The drawing's own geometry (svg_plot.cpp): plot area from x = 70 to WIDTH - 20, the first
# channel's lane from y = 82, 110 high.
LEFT, RIGHT, LANE_TOP, LANE = 70, 20, 82, 110


def write_wav(path, rate=48000):
    frames = bytearray()
    for i in range(rate):
        value = int(0.8 * 32767 * math.sin(2 * math.pi * 441 * i / rate)) if i < rate // 2 else 0
        frames += struct.pack("<hh", value, value)
    header = b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16) + b"data" + struct.pack("<I", len(frames))
    path.write_bytes(header + bytes(frames))


def read_png(path):
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6), f"unexpected PNG format {depth}/{kind}"
        elif tag == b"IDAT":
            idat += body
        at += 12 + length
    step = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    rows, previous, stride = [], bytearray(width * step), width * step
    for y in range(height):
        kind_of_filter = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind_of_filter == 1:
                line[x] = (line[x] + a) & 255
            elif kind_of_filter == 2:
                line[x] = (line[x] + b) & 255
            elif kind_of_filter == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, [[tuple(row[x * step:x * step + 3]) for x in range(width)] for row in rows]


def is_waveform(pixel):
    red, green, blue = pixel
    return blue > 160 and red < 120 and 70 < green < 170


def main():
    work, tool = Path(sys.argv[1]), sys.argv[2:]
    work.mkdir(parents=True, exist_ok=True)
    wav, svg, png = work / "half.wav", work / "half.svg", work / "half.png"
    write_wav(wav)
    subprocess.run(tool + ["play", str(wav), "--buffer-bytes", "4000", "--plot", str(svg),
                           "--plot-width", str(WIDTH)], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["xmllint", "--noout", str(svg)], check=True)
    subprocess.run(["rsvg-convert", "-w", str(WIDTH), str(svg), "-o", str(png)], check=True)
    width, height, pixels = read_png(png)
    assert width == WIDTH, f"rendered {width} pixels wide, not {WIDTH}"

    # 48 buffers of tone and silence, and one that came back empty at the end of the file.
    seconds = 49 * 4000 / 192000
    plot_width = WIDTH - LEFT - RIGHT
    tone_end = LEFT + plot_width * 0.5 / seconds
    silence_end = LEFT + plot_width * 1.0 / seconds
    rows = range(LANE_TOP + 5, LANE_TOP + LANE - 5)
    in_tone = sum(is_waveform(pixels[y][x]) for y in rows for x in range(LEFT + 5, int(tone_end) - 5))
    in_silence = sum(is_waveform(pixels[y][x]) for y in rows
                     for x in range(int(tone_end) + 5, int(silence_end) - 5))
    tone_area = len(rows) * (int(tone_end) - 10 - LEFT)
    print(f"waveform pixels: {in_tone} of {tone_area} where the tone is, {in_silence} where silent")
    assert in_tone > tone_area // 2, "the waveform is missing where the tone is"
    assert in_silence == 0, "the waveform shows where the stream is silent"
    return 0


if __name__ == "__main__":
    sys.exit(main())
