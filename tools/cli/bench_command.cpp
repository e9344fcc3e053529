// `sonaq-host bench`: streams a file through the module as fast as the host side allows, with
// nothing written out, and prints what the module's data path costs.
#include <chrono>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/file_operands.h"
#include "formats/input_file.h"
#include "formats/wav_layout.h"
#include "host_session.h"
#include "module/call_words.h"
#include "module/lean_stream.h"
#include "module/module_session.h"
#include "script_functions.h"
#include "util/json_writer.h"
#include "util/native_path.h"
#include "util/text_format.h"

namespace tool {

// Times the module's SubmitBuffer path on one file and prints the figures as text or as JSON.
// BenchCommand checks the file and its name, loads the module, registers a source with a
// LeanStream as its service, and then runs one of two measurements: the queue run when --queue is
// above zero, otherwise the stream run. Both runs share the session, the source and a verdict that
// the transcript observer feeds. The observer has to be installed before SetFile, because each run
// reads the verdict straight after that call. Buffers are allocated before a clock starts, so the
// figures leave that cost out.
const CommandTable& BenchTable() {
    static const CommandTable table = {
        "bench",
        "FILE",
        "stream FILE as fast as it can and print what it costs",
        {
            ModuleOption(),
            {"--buffer-bytes", ValueType::kWhole, "N", "1024", "bytes per stream buffer", 2,
             1 << 24},
            {"--in-flight", ValueType::kWhole, "K", "4",
             "buffers going round; the module fills each at once\nwhile the file lasts, so one "
             "is in it at a time",
             1, 1024},
            {"--queue", ValueType::kWhole, "N", nullptr,
             "time a fill loop over N waiting buffers and a Close of N", 0, 10000000},
            {"--json", ValueType::kFlag, nullptr, nullptr, "the figures as one JSON document"},
            {"--pipe", ValueType::kFlag, nullptr, nullptr,
             "FILE may be a pipe or a device: hand it to the module\nas it is"},
        }};
    return table;
}

namespace {

// A cheap tick for timing each call; converted to nanoseconds against the steady clock.
uint64_t Ticks() {
#if defined(__i386__) || defined(__x86_64__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// Counting in double keeps the fraction: a run of 250 ms gives 0.25, where whole seconds would
// give 0.
double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Takes both times in seconds for the whole queue and divides by `queue`, which must therefore be
// above zero; BenchCommand calls BenchQueue only then. A fill of 0.002 s over 1000 buffers prints
// as 2.000 ms and 2000.0 ns per buffer.
void PrintQueueFigures(long queue, double fill, double close, bool json, std::ostream& out) {
    if (json) {
        JsonWriter writer;
        writer.BeginObject();
        writer.Key("queue");
        writer.Integer(queue);
        writer.Key("fill_ms");
        writer.Number(fill * 1e3);
        writer.Key("fill_ns_per_buffer");
        writer.Number(fill * 1e9 / static_cast<double>(queue));
        writer.Key("close_ms");
        writer.Number(close * 1e3);
        writer.Key("close_ns_per_buffer");
        writer.Number(close * 1e9 / static_cast<double>(queue));
        writer.EndObject();
        out << writer.Finish();
        return;
    }
    out << Printed(
        "queue %ld: fill loop %.3f ms (%.1f ns per buffer), close %.3f ms (%.1f ns "
        "per buffer)\n",
        queue, fill * 1e3, fill * 1e9 / queue, close * 1e3, close * 1e9 / queue);
}

// Queue work: `queue` buffers wait for a file, are filled by one fill loop from it in a loop,
// then as many wait again and go back empty through one Close.
int BenchQueue(host::HostSession& session, QrvSource* source, ModuleAnswer& verdict, long queue,
               const std::string& file, const std::string& name, bool json, std::ostream& out,
               std::ostream& err) {
    // The module is given raw pointers into these vectors, so they must not be resized, and must
    // outlive the Close below.
    std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(queue), std::vector<uint8_t>(16));
    session.Open(4);
    session.SetFile("");  // nothing pending
    // These hand-ins stay outside the timed part. With no file pending the buffers only wait, so
    // the clock sees the fill loop and not the queueing.
    for (auto& buffer : buffers) source->table->SubmitBuffer(source, buffer.data(), 16, 0, 0, 0, 0);
    auto start = std::chrono::steady_clock::now();
    // Repeating is switched on before the file is set, so that a short file can still fill a long
    // queue: 100000 buffers of 16 bytes need 1600000 bytes.
    session.SetRepeat(1);
    session.SetFile(name);
    // The time is taken before the verdict is looked at. It covers the whole SetFile call, so
    // opening the file is part of the fill figure.
    double fill = Seconds(std::chrono::steady_clock::now() - start);
    if (!verdict.Accepted()) {
        // With the file refused the buffers are still waiting; Close hands them back while their
        // memory is still alive.
        source->table->Close(source);
        return ReportFailures(err, verdict.FailuresAbout(file));
    }
    // Without a pending file the second batch waits as the first did, instead of being filled at
    // once, and Close then has the full queue to return.
    session.SetFile("");
    for (auto& buffer : buffers) source->table->SubmitBuffer(source, buffer.data(), 16, 0, 0, 0, 0);
    start = std::chrono::steady_clock::now();
    source->table->Close(source);
    double close = Seconds(std::chrono::steady_clock::now() - start);
    PrintQueueFigures(queue, fill, close, json, out);
    return kExitOk;
}

// `slowest` and `ticks` are in units of Ticks, and `seconds` is the steady clock's reading of the
// same stretch as `ticks`. `calls` is a divisor and must not be zero; BenchStream hands in at
// least one buffer, since --in-flight starts at 1.
void PrintStreamFigures(const LeanStream& lean, uint64_t calls, uint32_t size, uint64_t slowest,
                        uint64_t ticks, double seconds, bool json, std::ostream& out) {
    // The run calibrates its own tick: 3000000000 ticks in 1.5 s make 0.5 ns each, so a slowest
    // call of 40000 ticks prints as 20.0 us. A run of no ticks gives 0 instead of dividing by
    // zero.
    double nsPerTick = ticks > 0 ? seconds * 1e9 / static_cast<double>(ticks) : 0;
    if (json) {
        JsonWriter writer;
        writer.BeginObject();
        writer.Key("bytes");
        writer.Unsigned(lean.bytes);
        writer.Key("buffers");
        writer.Unsigned(calls);
        writer.Key("buffer_bytes");
        writer.Unsigned(size);
        writer.Key("mb_per_s");
        writer.Number(static_cast<double>(lean.bytes) / seconds / 1e6);
        writer.Key("ns_per_buffer");
        writer.Number(seconds * 1e9 / static_cast<double>(calls));
        writer.Key("slowest_submit_us");
        writer.Number(static_cast<double>(slowest) * nsPerTick / 1e3);
        writer.EndObject();
        out << writer.Finish();
        return;
    }
    out << Printed(
        "%llu bytes in %llu buffers of %u: %.1f MB/s, %.1f ns per buffer, slowest "
        "SubmitBuffer %.1f us\n",
        static_cast<unsigned long long>(lean.bytes), static_cast<unsigned long long>(calls), size,
        lean.bytes / seconds / 1e6, seconds * 1e9 / static_cast<double>(calls),
        slowest * nsPerTick / 1e3);
}

// Stream work: the file streamed through `inFlight` buffers of `bufferBytes`, each hand-in
// timed.
int BenchStream(host::HostSession& session, QrvSource* source, LeanStream& lean,
                ModuleAnswer& verdict, bool& notified, long bufferBytes, long inFlight,
                const std::string& file, const std::string& name, bool json, std::ostream& out,
                std::ostream& err) {
    long bandwidth = DefaultBandwidth(file);
    session.SetVerbose(3);
    session.SetSampleFreq(host::ChannelRate().Selector());
    session.Open(static_cast<uint32_t>(bandwidth));
    session.SetFile(name);
    // The verdict is settled by what the module said during SetFile, so a refused file ends here
    // before any buffer is handed in.
    if (!verdict.Accepted()) return ReportFailures(err, verdict.FailuresAbout(file));

    uint32_t size = static_cast<uint32_t>(bufferBytes);
    // The same few buffers go round for the whole run, so memory does not grow with the file. The
    // vectors keep their size, which keeps the pointers held by the module and the ring valid.
    std::vector<std::vector<uint8_t>> pool(static_cast<size_t>(inFlight),
                                           std::vector<uint8_t>(size));
    uint64_t slowest = 0;
    uint64_t calls = 0;
    bool streaming = true;
    // Hands in one buffer and judges the call by what the callbacks did during it. `notified` and
    // `lean.count` are cleared first, or the results of the previous call would be taken for this
    // one's.
    auto handIn = [&](uint8_t* buffer) {
        notified = false;
        lean.count = 0;
        uint64_t before = Ticks();
        source->table->SubmitBuffer(source, buffer, size, 0, 0, 0, 0);
        uint64_t took = Ticks() - before;
        ++calls;
        // The call that meets the end of the file also closes it; that is file work.
        if (!notified && took > slowest) slowest = took;
        // A count short of the full size ends the run. With 1024-byte buffers, a file of 2500
        // stream bytes gives 1024, 1024 and 452, and the third call stops it. A call that hands
        // nothing back leaves the count at 0 and stops it too.
        streaming = lean.count == size;
    };
    // Both clocks are started together and stopped together, because their ratio is what turns
    // ticks into nanoseconds.
    auto start = std::chrono::steady_clock::now();
    uint64_t startTicks = Ticks();
    // A file that ends within the first round leaves the remaining buffers unused.
    for (size_t i = 0; i < pool.size() && streaming; ++i) handIn(pool[i].data());
    // From here on, buffers that came back are handed in again through the same lambda, so they
    // are timed and counted alike until one comes back short.
    lean.ring.Recycle(handIn, [&] { return streaming; });
    uint64_t ticks = Ticks() - startTicks;
    double seconds = Seconds(std::chrono::steady_clock::now() - start);
    // Closing comes after both clocks are read, so it is not in the figures, and before `pool`
    // goes, so the module is done with the buffers first.
    source->table->Close(source);

    PrintStreamFigures(lean, calls, size, slowest, ticks, seconds, json, out);
    return kExitOk;
}

}  // namespace

int BenchCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(BenchTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    long bufferBytes = options.Whole("--buffer-bytes");
    long inFlight = options.Whole("--in-flight");
    long queue = options.Whole("--queue");
    // Wildcards are expanded before the count is checked, so a pattern that matches two files is
    // refused as a usage error.
    std::vector<std::string> files = ExpandWildcards(options.Operands());
    if (files.size() != 1) return options.Usage(err, "bench takes one file");
    std::string why;
    // With --pipe the tool does not examine FILE first; a fault in it then shows only through the
    // module's verdict.
    if (!options.Flag("--pipe") && !IsReadableFile(files[0], why)) {
        return ReportFailure(err, FailureKind::kSystem, files[0], why);
    }
    // The name in the system's code page, as the module opens it.
    std::string name;
    if (!ModuleName(files[0], name)) {
        return ReportFailure(err, FailureKind::kRejected, files[0], UnnamableReason());
    }

    host::HostSession session;
    Failure failure;
    if (!LoadModule(session, options.Text("--module"), failure)) {
        return ReportFailure(err, failure);
    }
    LeanStream lean{&kLeanStreamTable, {}};
    ModuleAnswer verdict(false);
    bool notified = false;
    // A long run makes a great many calls. Their records go to the observer but are not kept, so
    // the transcript does not grow with the file.
    session.transcript.keep = false;
    session.transcript.observer = [&](const host::CallRecord& call) {
        // Only these tell the verdict anything; the hand-backs are timed, and left alone.
        const bool notice = call.IsNotification() || call.kind == host::CallKind::kMessage;
        if (notice) verdict.See(InUtf8(call));
        // Once set, the flag stays set through later calls until handIn clears it, so a hand-back
        // that follows a notice cannot hide it.
        notified = notified || notice;
    };
    QrvSource* source = session.module.RegisterQrv()(lean.Service());
    session.source = source;
    session.BindScript();

    const bool json = options.Flag("--json");
    // A --queue of 0 also means the stream run. The queue run ignores --buffer-bytes and
    // --in-flight.
    if (queue > 0) {
        return BenchQueue(session, source, verdict, queue, files[0], name, json, out, err);
    }
    return BenchStream(session, source, lean, verdict, notified, bufferBytes, inFlight, files[0],
                       name, json, out, err);
}

}  // namespace tool
