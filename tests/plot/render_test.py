#!/usr/bin/env python3
"""Plays a file that is half tone and half silence with `sonaq-host play --plot`, checks the SVG
with xmllint, renders it with rsvg-convert at the width asked for, and reads the PNG back: the
waveform's colour must stand where the tone is and nowhere where the stream is silent.
    render_test.py WORKDIR TOOL [TOOL ARGUMENTS...]   (TOOL may be `wine sonaq-host.exe`)"""
import math
import re
import struct
import subprocess
import sys
import zlib
from pathlib import Path

WIDTH = 800
# The drawing's own geometry (svg_plot.cpp): plot area from x = 70 to WIDTH - 20, lanes 110 high;
# where the first lane starts depends on the rows its labels take, and is read from the SVG.
LEFT, RIGHT, LANE = 70, 20, 110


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


def is_rms(pixel):
    """The lighter band of plus and minus each column's RMS, inside the envelope."""
    red, green, blue = pixel
    return blue > 220 and 130 < red < 185 and 170 < green < 215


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
    lane_top = int(float(re.search(r'<rect x="70\.0" y="([\d.]+)"', svg.read_text()).group(1)))
    rows = range(lane_top + 5, lane_top + LANE - 5)
    tone = [pixels[y][x] for y in rows for x in range(LEFT + 5, int(tone_end) - 5)]
    silence = [pixels[y][x] for y in rows for x in range(int(tone_end) + 5, int(silence_end) - 5)]
    in_tone = sum(is_waveform(p) or is_rms(p) for p in tone)
    rms = sum(is_rms(p) for p in tone)
    in_silence = sum(is_waveform(p) or is_rms(p) for p in silence)
    print(f"waveform pixels: {in_tone} of {len(tone)} where the tone is ({rms} in the RMS band), "
          f"{in_silence} where silent")
    assert in_tone > len(tone) // 2, "the waveform is missing where the tone is"
    # A sine's RMS is 0.71 of its peak: the band fills about that share of the envelope.
    assert 0.55 < rms / in_tone < 0.85, "the RMS band is missing or of the wrong height"
    assert in_silence == 0, "the waveform shows where the stream is silent"
    return 0


if __name__ == "__main__":
    sys.exit(main())
