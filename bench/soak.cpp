// sonaq-soak: a long run through the real module, measuring resident memory and open handles as
// it goes; both must stay flat. Buffers of 1 KiB stream from a looping WAV file, and every
// thousand buffers the script lets it end into a raw next file, sets it looping again, and
// touches the other settings, as a long test session does.
//   sonaq-soak [BUFFERS [EVERY]]   (default 10^8 buffers, figures every 10^7)
// Exits 1 when memory grew by more than 1 MiB or a handle was kept open.
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include "buffer_ring.h"
#include "fixture_files.h"
#include "host_session.h"
#include "wav_builder.h"

namespace {

struct Usage {
    unsigned long residentKib;
    unsigned long handles;
};

Usage Measure() {
    Usage usage{0, 0};
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        usage.residentKib = static_cast<unsigned long>(counters.WorkingSetSize / 1024);
    }
    // wine answers 0 here; the figure is then shown as unknown and never counts as growth.
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles)) usage.handles = handles;
#else
    unsigned long pages = 0;
    unsigned long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu %lu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    usage.residentKib = resident * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) / 1024;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) ++usage.handles;
        closedir(fds);
    }
#endif
    return usage;
}

std::string Handles(const Usage& usage) {
    return usage.handles == 0 ? "unknown" : std::to_string(usage.handles);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000ULL;
    unsigned long long every = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : total / 10;
    if (total == 0 || every == 0) {
        std::fprintf(stderr, "usage: sonaq-soak [BUFFERS [EVERY]]\n");
        return 2;
    }

    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = fixtures::Ramp(48000 * 4 / 10, 1);  // 0.1 s of stereo
    dir.Write("loop.wav", fixtures::BuildWav(fields));
    dir.Write("next.raw", fixtures::Ramp(10000, 9));

    host::HostSession session;
    if (!session.Load()) {
        std::fprintf(stderr, "sonaq-soak: %s\n", session.LoadError().c_str());
        return 3;
    }
    session.transcript.keep = false;
    session.buffers.keepHistory = false;
    host::BufferRing ring;
    unsigned long long returned = 0;
    session.stream.onReturn = [&](uint8_t* buffer, uint32_t) {
        ring.Returned(buffer);
        ++returned;
    };
    session.BindStream();
    session.BindScript();
    session.SetDefaultPath(dir.Path());
    session.SetVerbose(4);
    session.Open(4);
    session.SetRepeat(1);
    session.SetFile("loop.wav");
    for (int i = 0; i < 4; ++i) session.Submit(1024);

    std::printf("%14s %14s %10s\n", "buffers", "resident KiB", "handles");
    Usage start = Measure();
    Usage last = start;
    std::printf("%14llu %14lu %10s\n", 0ULL, start.residentKib, Handles(start).c_str());
    unsigned long long next = every;
    unsigned long long cycle = 0;
    auto handIn = [&](uint8_t* buffer) {
        // Script calls mixed into the stream, every thousand buffers or so.
        if (cycle % 1000 == 999) {
            switch (cycle / 1000 % 4) {
                case 0:
                    session.SetNextFile("next.raw");
                    session.SetRepeat(0);
                    break;
                case 1:
                    session.SetRepeat(1);
                    session.SetNextFile("loop.wav");
                    break;
                case 2:
                    session.SetFile("loop.wav");
                    session.SetVerbose(static_cast<int32_t>(cycle % 5));
                    break;
                case 3:
                    session.SetSampleFreq(1);
                    session.Event(41);
                    break;
            }
        }
        ++cycle;
        session.Resubmit(buffer, 1024);
        if (returned >= next) {
            last = Measure();
            std::printf("%14llu %14lu %10s\n", returned, last.residentKib, Handles(last).c_str());
            std::fflush(stdout);
            next += every;
        }
    };
    while (returned < total) {
        ring.Recycle(handIn, [&] { return returned < total; });
        if (returned >= total) break;
        // Nothing came back: no file could be had. Start the loop again.
        session.SetRepeat(1);
        session.SetFile("loop.wav");
        if (ring.Empty()) break;
    }
    session.stream.onReturn = [&](uint8_t*, uint32_t) {};
    session.Close();
    Usage end = Measure();
    std::printf("%14s %14lu %10s\n", "after Close", end.residentKib, Handles(end).c_str());

    bool problems = !session.buffers.Problems().empty() || session.buffers.Outstanding() != 0;
    for (const std::string& problem : session.buffers.Problems()) {
        std::fprintf(stderr, "sonaq-soak: %s\n", problem.c_str());
    }
    // Growth, never time, fails a soak: a few hundred KiB is the allocator settling.
    bool grew = end.residentKib > start.residentKib + 1024 || end.handles > start.handles;
    if (grew) std::fprintf(stderr, "sonaq-soak: memory or handles grew\n");
    if (returned < total) std::fprintf(stderr, "sonaq-soak: the stream stopped early\n");
    return problems || grew || returned < total ? 1 : 0;
}
