#!/usr/bin/env python3
"""`make bench`: streams a 256 MiB WAV file through the module with sonaq-host bench and, in the
same run, reads it with dd conv=swab, cat and the project's bare fread-and-swap loop; prints one
table of MB/s and the module's ratios, the same figures for the Windows DLL (sonaq-host.exe under
wine), instructions per streamed byte from callgrind, and how the queue scales. Then `fix`'s
conversions beside sox's on the same files, in turn: 24 to 16 bits with dither, 44 100 to
48 000 Hz and 48 000 to 44 100 Hz; and `compare` on a 1-, a 10- and a 60-minute pair
beside `check` of the same pair, in CPU time. Every figure is the best of five runs; MB = 10^6 bytes."""
import datetime
import os
import platform
import re
import struct
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "linux32"
OUT = ROOT / "build" / "bench"
HOST = BUILD / "sonaq-host"
WINDOWS_HOST = ROOT / "build" / "win32" / "sonaq-host.exe"
BARE = BUILD / "sonaq-bare-loop"
SIZES = [16, 1024, 16384, 65536]
RUNS = 5


def write_wav(path, data_bytes):
    if path.exists() and path.stat().st_size == data_bytes + 44:
        return
    block = bytes((i * 7 + 3) % 256 for i in range(1 << 20))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", data_bytes + 36) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 2, 48000, 192000, 4, 16) + b"data" +
                struct.pack("<I", data_bytes))
        left = data_bytes
        while left > 0:
            f.write(block[:min(left, len(block))])
            left -= min(left, len(block))


def run(command):
    return subprocess.run(command, capture_output=True, text=True, check=True, cwd=ROOT,
                          env=dict(os.environ, LC_ALL="C", WINEDEBUG="-all"))


def best(measure):
    return max(measure() for _ in range(RUNS))


def module(size, path, host=(str(HOST),)):
    figures = []
    for _ in range(RUNS):
        out = run([*host, "bench", "--buffer-bytes", str(size), str(path)]).stdout
        match = re.search(r"([\d.]+) MB/s, ([\d.]+) ns per buffer, slowest SubmitBuffer ([\d.]+) us",
                          out)
        figures.append(tuple(float(x) for x in match.groups()))
    return max(figures)


def bare(size, path):
    out = run([str(BARE), str(size), str(path)]).stdout
    return float(re.search(r"([\d.]+) MB/s", out).group(1))


def dd(size, path):
    # 16-byte blocks are slow for dd; 16 MiB of them give a steady figure.
    count = [f"count={(16 << 20) // size}"] if size < 1024 else []
    err = run(["dd", f"if={path}", "of=/dev/null", f"bs={size}", "conv=swab"] + count).stderr
    match = re.search(r"(\d+) bytes .* copied, ([\d.e-]+) s", err)
    return int(match.group(1)) / float(match.group(2)) / 1e6


def cat(path):
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        subprocess.run(["cat", str(path)], stdout=null, check=True)
    return path.stat().st_size / (time.perf_counter() - start) / 1e6


def instructions(path, size):
    err = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", str(HOST), "bench",
               "--buffer-bytes", str(size), str(path)]).stderr
    return int(re.search(r"Collected : (\d+)", err).group(1))


def queue(count, path):
    out = run([str(HOST), "bench", "--queue", str(count), str(path)]).stdout
    return [float(x) for x in re.findall(r"\(([\d.]+) ns per buffer\)", out)]


def timed(command):
    start = time.perf_counter()
    run(command)
    return time.perf_counter() - start


def conversions():
    """fix beside sox on the same inputs, each pair run in turn; sox dithers to 16 bits as fix
    does. Answers the rows: what, fix's seconds, sox's seconds."""
    sources = {
        "24-bit": (OUT / "fix-24bit-48k-300s.wav", ["-r", "48000", "-b", "24"], 300),
        "cd": (OUT / "fix-16bit-44k-180s.wav", ["-r", "44100", "-b", "16"], 180),
        "dat": (OUT / "fix-16bit-48k-180s.wav", ["-r", "48000", "-b", "16"], 180),
    }
    for path, format_, seconds in sources.values():
        if not path.exists():
            run(["sox", "-n", *format_, "-c", "2", str(path), "synth", str(seconds), "sine",
                 "997", "sine", "5003", "gain", "-3"])
    fixed, soxed = OUT / "fix-out.wav", OUT / "sox-out.wav"
    rows = [
        ("24 to 16 bits, dithered, 48 kHz stereo, 86 MB", sources["24-bit"][0], []),
        ("44 100 to 48 000 Hz, 16-bit stereo, 3 min", sources["cd"][0], ["48000"]),
        ("48 000 to 44 100 Hz, 16-bit stereo, 3 min", sources["dat"][0], ["44100"]),
    ]
    results = []
    for what, source, rate in rows:
        ours = [str(HOST), "fix", *(["--rate", rate[0]] if rate else []), str(source), str(fixed)]
        theirs = ["sox", str(source), "-b", "16", str(soxed), *(["rate", rate[0]] if rate else [])]
        times = [(timed(ours), timed(theirs)) for _ in range(RUNS)]
        results.append((what, min(t[0] for t in times), min(t[1] for t in times)))
    return results


def measured(command):
    """CPU seconds and peak memory in MB of one run, from the system's own accounting."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               cwd=ROOT)
    _, _, usage = os.wait4(process.pid, 0)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


COMPARED_MINUTES = (1, 10, 60)


def comparisons():
    """compare on a 1-, a 10- and a 60-minute pair, and check of the same pair, in turn; the best
    of three runs each."""
    pairs = {}
    for minutes in COMPARED_MINUTES:
        sent, received = OUT / f"compare-sent-{minutes}min.wav", OUT / f"compare-received-{minutes}min.wav"
        if not received.exists():
            run(["sox", "-n", "-r", "48000", "-b", "16", "-c", "2", str(sent), "synth",
                 str(60 * minutes), "pinknoise", "tremolo", "3", "80", "gain", "-8"])
            run(["sox", str(sent), str(received), "pad", "0.0321", "0", "vol", "0.7"])
        pairs[minutes] = (sent, received)
        # The same SENT recorded on a clock 20 ppm fast, through a high-pass: what a lab records.
        drifted = OUT / f"compare-received-{minutes}min-20ppm.wav"
        if not drifted.exists():
            run(["sox", str(sent), "-e", "float", "-b", "32", str(drifted), "pad", "0.0321", "0",
                 "speed", "0.99998", "highpass", "100", "vol", "0.7"])
        pairs[(minutes, "drift")] = (sent, drifted)
    rows = {}
    for _ in range(3):
        for minutes in COMPARED_MINUTES:
            for what, command in [
                (f"compare, {minutes} min", [str(HOST), "compare", *map(str, pairs[minutes])]),
                (f"compare, {minutes} min, +20 ppm, high-pass",
                 [str(HOST), "compare", *map(str, pairs[(minutes, "drift")])]),
                (f"check of the same {minutes}-min pair", [str(HOST), "check", *map(str, pairs[minutes])]),
            ]:
                seconds, memory = measured(command)
                best = rows.get(what)
                rows[what] = (min(seconds, best[0]) if best else seconds,
                              max(memory, best[1]) if best else memory)
    return rows


def hostile():
    """compare where its memory once grew with the channels and the reach, on Linux and under
    wine; and a play whose WAV output would pass 4 GiB."""
    rows = []
    made = [
        ("32 channels x 60 s at 48 kHz", 32, 48000, 60, []),
        ("64 channels x 60 s, --max-latency 600", 64, 48000, 60, ["--max-latency", "600"]),
        ("stereo 10 min, --max-latency 600", 2, 48000, 600, ["--max-latency", "600"]),
        ("768 kHz stereo x 60 s", 2, 768000, 60, []),
    ]
    for what, channels, rate, seconds, options in made:
        tag = f"hostile-{channels}ch-{rate}-{seconds}s"
        sent, received = OUT / f"{tag}-sent.wav", OUT / f"{tag}-received.wav"
        if not received.exists():
            run(["sox", "-n", "-r", str(rate), "-b", "16", "-c", str(channels), str(sent), "synth",
                 str(seconds), "pinknoise", "gain", "-8"])
            run(["sox", str(sent), str(received), "pad", "0.0125", "0", "vol", "0.7"])
        for where, host in (("linux32", [str(HOST)]), ("win32", ["wine", str(WINDOWS_HOST)])):
            command = host + ["compare", *options, str(sent.relative_to(ROOT)),
                              str(received.relative_to(ROOT))]
            seconds_taken, memory = measured(command)
            rows.append((f"{what}, {where}", seconds_taken, memory))
    return rows


def past_four_gib():
    """One real play whose --out-wav would pass 4 GiB: it must stop there with its header true,
    exit 3, and say so. Left out where the disk has less than 10 GB free."""
    free = shutil.disk_usage(OUT).free
    if free < 10 * 10 ** 9:
        return f"left out: {free / 1e9:.1f} GB free"
    source = OUT / "bench-1MiB.wav"
    target = OUT / "past-4gib.wav"
    result = subprocess.run([str(HOST), "play", "--repeat", "--seconds", "22400",
                             "--buffer-bytes", "65536", "--out-wav", str(target), str(source)],
                            capture_output=True, text=True, cwd=ROOT)
    size = target.stat().st_size if target.exists() else 0
    header = target.read_bytes()[:44] if target.exists() else b""
    declared = int.from_bytes(header[40:44], "little") if len(header) == 44 else -1
    target.unlink(missing_ok=True)
    return (f"exit {result.returncode}, {size} bytes, data size {declared} "
            f"({'true' if declared == size - 44 else 'FALSE'}): {result.stderr.strip()}")


def machine():
    model = "unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} cores, {platform.system()} {platform.machine()}"


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    big, mid, small = OUT / "bench-256MiB.wav", OUT / "bench-16MiB.wav", OUT / "bench-1MiB.wav"
    write_wav(big, 256 << 20)
    write_wav(mid, 16 << 20)
    write_wav(small, 1 << 20)

    print(f"sonaq bench, {datetime.date.today()}, {machine()}")
    print(f"256 MiB 16-bit stereo WAV in page cache; best of {RUNS}; MB = 10^6 bytes\n")
    cat_rate = best(lambda: cat(big))
    rows = {}
    print(f"{'buffer':>8} {'module MB/s':>12} {'ns/buffer':>10} {'slowest us':>11} {'bare MB/s':>10} "
          f"{'dd MB/s':>9} {'vs bare':>8} {'vs dd':>7} {'vs cat':>7}")
    for size in SIZES:
        rate, ns, slowest = module(size, big)
        bare_rate = best(lambda: bare(size, big))
        dd_rate = best(lambda: dd(size, big))
        rows[size] = (rate, ns, bare_rate, dd_rate)
        print(f"{size:>8} {rate:>12.0f} {ns:>10.1f} {slowest:>11.1f} {bare_rate:>10.0f} {dd_rate:>9.0f} "
              f"{rate / bare_rate:>8.2f} {rate / dd_rate:>7.2f} {rate / cat_rate:>7.2f}")
    print(f"{'cat':>8} {cat_rate:>12.0f}")

    # The product users run: the DLL and sonaq-host.exe under wine, on the same file. The path is
    # given relative to the project, which wine finds through its mapping of the current directory.
    print(f"\nWindows DLL, sonaq-host.exe bench under wine, same file\n"
          f"{'buffer':>8} {'module MB/s':>12} {'ns/buffer':>10} {'slowest us':>11} {'vs linux32':>11} "
          f"{'vs dd':>7}")
    relative = big.relative_to(ROOT)
    for size in SIZES:
        rate, ns, slowest = module(size, relative, ("wine", str(WINDOWS_HOST)))
        linux_rate, _, _, dd_rate = rows[size]
        print(f"{size:>8} {rate:>12.0f} {ns:>10.1f} {slowest:>11.1f} {rate / linux_rate:>11.2f} "
              f"{rate / dd_rate:>7.2f}")

    per_byte = (instructions(mid, 1024) - instructions(small, 1024)) / ((16 << 20) - (1 << 20))
    print(f"\ninstructions per streamed byte at 1 KiB buffers (callgrind, 16 MiB minus 1 MiB run): "
          f"{per_byte:.3f}")
    q1, q2 = queue(100000, small), queue(200000, small)
    print(f"queue of 100,000: fill loop {q1[0]:.1f} ns, Close {q1[1]:.1f} ns per buffer; of 200,000: "
          f"{q2[0]:.1f} ns, {q2[1]:.1f} ns (per-buffer ratio {q2[0] / q1[0]:.2f}, {q2[1] / q1[1]:.2f})")

    print(f"\nfix beside sox {run(['sox', '--version']).stdout.split()[-1]} on the same file, in "
          f"turn, both dithering to 16 bits; whole process, best of {RUNS}")
    print(f"{'conversion':<48} {'fix s':>7} {'sox s':>7} {'fix/sox':>8}")
    converted = conversions()
    for what, ours, theirs in converted:
        print(f"{what:<48} {ours:>7.3f} {theirs:>7.3f} {ours / theirs:>8.2f}")

    print("\ncompare, 48 kHz stereo pairs, RECEIVED delayed and scaled; whole process, best of 3")
    compared = comparisons()
    for what, (seconds, memory) in compared.items():
        print(f"{what:<48} {seconds:>7.3f} s CPU {memory:>7.1f} MiB peak")
    for minutes in COMPARED_MINUTES:
        cpu = compared[f"compare, {minutes} min"][0]
        check = compared[f"check of the same {minutes}-min pair"][0]
        print(f"compare, {minutes} min: {60 * minutes / cpu:.0f} times real time, "
              f"{cpu / check:.1f} times check of the same pair")
        drifted = compared[f"compare, {minutes} min, +20 ppm, high-pass"][0]
        print(f"compare, {minutes} min, +20 ppm, high-pass: {60 * minutes / drifted:.0f} times "
              f"real time, {drifted / cpu:.1f} times the pair on one clock")
    per = {m: compared[f"compare, {m} min"][0] / m for m in COMPARED_MINUTES}
    print(f"CPU per minute at 60 min against 10 min: {per[60] / per[10]:.2f}")
    per_drifted = {m: compared[f"compare, {m} min, +20 ppm, high-pass"][0] / m
                   for m in COMPARED_MINUTES}
    print(f"CPU per minute at 60 min against 10 min, +20 ppm: "
          f"{per_drifted[60] / per_drifted[10]:.2f}")

    print("\ncompare in bounded memory, pink noise, RECEIVED 12.5 ms late; whole process, one run")
    hostile_rows = hostile()
    for what, seconds, memory in hostile_rows:
        print(f"{what:<48} {seconds:>7.1f} s {memory:>7.1f} MiB peak")
    print(f"\nplay --out-wav past 4 GiB: {past_four_gib()}")

    k1, k64 = rows[1024], rows[65536]
    checks = [
        ("1 KiB: at least 3.5 times dd", k1[0] / k1[3] >= 3.5, f"{k1[0] / k1[3]:.2f}"),
        ("1 KiB: at least 0.9 of the bare loop", k1[0] / k1[2] >= 0.9, f"{k1[0] / k1[2]:.2f}"),
        ("1 KiB: at most 1.2 instructions per byte", per_byte <= 1.2, f"{per_byte:.3f}"),
        ("64 KiB: at least 1.5 times dd", k64[0] / k64[3] >= 1.5, f"{k64[0] / k64[3]:.2f}"),
        ("64 KiB: at least half of cat", k64[0] / cat_rate >= 0.5, f"{k64[0] / cat_rate:.2f}"),
        ("16 B: below 150 ns per buffer", rows[16][1] < 150, f"{rows[16][1]:.1f} ns"),
        ("queue stays linear (per-buffer ratio below 1.5)",
         q2[0] / q1[0] < 1.5 and q2[1] / q1[1] < 1.5, f"{q2[0] / q1[0]:.2f}, {q2[1] / q1[1]:.2f}"),
    ]
    checks += [(f"fix at least as fast as sox: {what}", ours <= theirs, f"{ours / theirs:.2f}")
               for what, ours, theirs in converted]
    checks.append(("compare: CPU per minute at 60 min at most 1.1 times that at 10 min",
                   per[60] <= 1.1 * per[10], f"{per[60] / per[10]:.2f}"))
    checks.append(("compare: at least 300 times real time on a 60-min pair",
                   3600 / compared["compare, 60 min"][0] >= 300,
                   f"{3600 / compared['compare, 60 min'][0]:.0f}"))
    checks.append(("compare: at least 300 times real time on a 60-min pair at +20 ppm",
                   3600 / compared["compare, 60 min, +20 ppm, high-pass"][0] >= 300,
                   f"{3600 / compared['compare, 60 min, +20 ppm, high-pass'][0]:.0f}"))
    checks += [(f"compare under 256 MiB: {what}", memory < 256, f"{memory:.1f} MiB")
               for what, _, memory in hostile_rows]
    print()
    for text, holds, figure in checks:
        print(f"{'met ' if holds else 'MISS'}  {text}: {figure}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
