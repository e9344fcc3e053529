// `sonaq-host play`: streams a file through the module as a host application would, and shows
// what the module told the script and the user on the way.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <utility>

#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/file_operands.h"
#include "cli/plot_window.h"
#include "formats/input_file.h"
#include "formats/replacing_file.h"
#include "formats/stream_decoder.h"
#include "formats/wav_layout.h"
#include "formats/wav_writer.h"
#include "module/playback.h"
#include "plot/playback_plot.h"
#include "util/json_writer.h"
#include "util/progress_line.h"
#include "util/text_format.h"

namespace tool {

// Built on the first call and kept for the life of the program: ParsedArguments holds a reference
// to its table, so a table made on the caller's stack would have to outlive it. PlayCommand reads
// the options by these exact names and types, so renaming a row or changing its type means
// changing the matching read there, or that read throws OptionTableFault. The ranges also carry
// weight, since PlayCommand narrows several values without checking them again.
const CommandTable& PlayTable() {
    static const CommandTable table = {
        "play",
        "FILE",
        "stream FILE through the module and show its timeline",
        {
            ModuleOption(),
            {"--dir", ValueType::kText, "DIR", nullptr, "default directory for plain file names"},
            {"--repeat", ValueType::kFlag, nullptr, nullptr, "loop the file (needs --seconds)"},
            {"--seconds", ValueType::kPositive, "S", nullptr, "stop after S seconds of audio"},
            {"--verbose", ValueType::kWhole, "LEVEL", "0",
             "message threshold: 3 only errors, 4 nothing", -1000, 1000},
            RateOption("48000", "the channel's sample rate"),
            {"--bandwidth", ValueType::kWhole, "N", nullptr,
             "bytes per frame of the stream (default: twice the WAV\nfile's channel count, 4 for "
             "raw files)",
             1, 1 << 16},
            {"--next", ValueType::kText, "FILE", nullptr, "file to follow when the first one ends"},
            {"--sample-freq", ValueType::kWhole, "VALUE", nullptr,
             "pass VALUE to SonaqSetSampleFreq as a script would (1 is 48 000 Hz, every other "
             "value 44 100 Hz, 48000 included)",
             -2147483647, 2147483647},
            {"--json", ValueType::kFlag, nullptr, nullptr,
             "the timeline and the summary as one JSON document"},
            {"--pipe", ValueType::kFlag, nullptr, nullptr,
             "FILE may be a pipe or a device: hand it to the module\nas it is"},
            {"--buffer-bytes", ValueType::kWhole, "N", "1024", "bytes per stream buffer", 1,
             1 << 24},
            {"--in-flight", ValueType::kWhole, "K", "4", "buffers handed to the module at a time",
             1, 1024},
            {"--out", ValueType::kText, "FILE", nullptr,
             "write the stream as handed back (big-endian raw)"},
            {"--out-wav", ValueType::kText, "FILE", nullptr,
             "write the stream as a little-endian WAV file"},
            {"--out-bus", ValueType::kText, "FILE", nullptr,
             "write the stream as the bus plays it (big-endian raw):\nevery buffer at its full "
             "length, zeros for the bytes a\nshort or empty buffer did not fill, so that a "
             "recording\nof the bus lines up with it"},
            PlotOption("draw the stream and every notification as an SVG file"),
            PlotWidthOption(),
            PlotFromOption(),
            PlotToOption(),
        }};
    return table;
}

namespace {

// The timeline as it happens: each call at its stream time, and a progress line meanwhile.
class TimelinePrinter final : public PlaybackWatcher {
  public:
    // `bytesPerSecond` is the divisor for each time shown, so it must not be zero. Timeline lines
    // go to `out` and the progress line to `err`; both streams must outlive the printer.
    TimelinePrinter(double bytesPerSecond, std::ostream& out, std::ostream& err)
        : bytesPerSecond_(bytesPerSecond), out_(out), progress_(err) {}
    // Takes the progress line off the terminal, so what is printed next starts on a clean line.
    // PlayCommand relies on this by ending the printer's scope before it prints the summary.
    ~TimelinePrinter() { progress_.Clear(); }

    void Call(const host::CallRecord&, const std::string& described,
              uint64_t streamBytes) override {
        // Both streams may end up on one terminal, so the progress line is cleared before the
        // timeline line is written; otherwise the two would run together.
        progress_.Clear();
        out_ << Printed("%10.3f s  %s\n", Seconds(streamBytes), described.c_str());
    }
    void Buffer(const uint8_t*, uint32_t, uint32_t length, uint64_t streamBytes,
                bool played) override {
        // Progress stands at the end of the buffer, counted by its full length rather than by the
        // bytes filled. Buffers that did not play are left out, as no stream time passed for them.
        if (played) progress_.Show(Seconds(streamBytes + length));
    }

  private:
    // At 192000 bytes per second, byte 96000 of the stream is at 0.5 s.
    double Seconds(uint64_t bytes) const { return static_cast<double>(bytes) / bytesPerSecond_; }

    double bytesPerSecond_;
    std::ostream& out_;
    ProgressLine progress_;
};

// The timeline and the summary as one JSON document, for a batch to read.
class TimelineJson final : public PlaybackWatcher {
  public:
    // A repeating file's timeline grows with the time asked: the first ones are listed.
    static constexpr size_t kMostEntries = 100000;

    explicit TimelineJson(double bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}

    void Call(const host::CallRecord&, const std::string& described,
              uint64_t streamBytes) override {
        // Entry 100000 is the last one stored; from the next call on only the count grows, so
        // memory stays bounded however long a repeating file runs.
        if (entries_.size() < kMostEntries) {
            entries_.push_back({static_cast<double>(streamBytes) / bytesPerSecond_, described});
        } else {
            ++unlisted_;
        }
    }
    void Buffer(const uint8_t*, uint32_t, uint32_t, uint64_t, bool) override {}

    // Meant to be called after Play has returned, when the entries and `result` are complete.
    // `chosen` serves only as a sign here: empty means --sample-freq was not given, and its text
    // does not go into the document.
    std::string Document(const PlaybackSettings& settings, const PlaybackResult& result,
                         const std::string& chosen, const std::vector<std::string>& warnings,
                         const Failures& failures) const {
        JsonWriter json;
        json.BeginObject();
        json.Key("file");
        json.String(settings.file);
        json.Key("next");
        json.StringOrNull(settings.next);
        json.Key("accepted");
        json.Bool(result.answer.Accepted());
        json.Key("sample_freq");
        if (chosen.empty()) {
            json.Null();
        } else {
            json.BeginObject();
            json.Key("value");
            json.Integer(settings.sampleFreq);
            json.Key("checks_wav_at_hz");
            // The rate is worked out from the selector, not copied from it: value 1 gives 48000,
            // while value 48000 gives 44100.
            json.Integer(host::ChannelRate::FromSelector(settings.sampleFreq).Hz());
            json.EndObject();
        }
        json.Key("timeline");
        json.BeginArray();
        for (const Entry& entry : entries_) {
            json.BeginObject();
            json.Key("time_s");
            json.Number(entry.seconds);
            json.Key("text");
            json.String(entry.text);
            json.EndObject();
        }
        json.EndArray();
        json.Key("unlisted");
        // Anything above 0 tells the reader that the timeline array was cut short and by how many
        // calls.
        json.Unsigned(unlisted_);
        json.Key("buffers");
        json.Unsigned(result.buffers);
        json.Key("bytes");
        json.Unsigned(result.bytes);
        json.Key("audio_s");
        json.Number(static_cast<double>(result.bytes) / bytesPerSecond_);
        json.Key("rate");
        json.Integer(settings.rate.Hz());
        json.Key("bandwidth");
        json.Integer(settings.bandwidth);
        json.Key("warnings");
        json.BeginArray();
        for (const std::string& warning : warnings) json.String(warning);
        json.EndArray();
        json.Key("failures");
        json.BeginArray();
        // Only the reason goes in; the kind of failure reaches the caller through the exit status
        // instead.
        for (const Failure& failure : failures) json.String(failure.reason);
        json.EndArray();
        json.EndObject();
        return json.Finish();
    }

  private:
    struct Entry {
        double seconds;
        std::string text;
    };
    double bytesPerSecond_;
    std::vector<Entry> entries_;
    uint64_t unlisted_ = 0;
};

// The stream as the host got it, written raw (big-endian) and as a WAV file.
class StreamOutputs final : public PlaybackWatcher {
  public:
    // An empty path means that output was not asked for, and the other methods test for that. No
    // file is touched here; that waits for Start.
    StreamOutputs(std::string raw, std::string wav, std::string bus, uint16_t channels,
                  uint32_t rate)
        : rawPath_(std::move(raw)),
          wavPath_(std::move(wav)),
          busPath_(std::move(bus)),
          channels_(channels),
          rate_(rate) {}

    // The files are made once the module is loaded, so a module that cannot be loaded leaves
    // them as they were; each is written beside its place and put there whole when the stream
    // ends, so a stop midway (a kill, a full disk) leaves an existing file as it was.
    bool Start(Failure& failure) override {
        // The chain stops at the first file that cannot be made, so `failure` names that one and
        // the files after it are not attempted.
        if (!rawPath_.empty() && !raw_.Create(rawPath_)) {
            failure = Failure{FailureKind::kSystem, rawPath_, raw_.Error()};
        } else if (!wavPath_.empty() && !wav_.Create(wavPath_, channels_, rate_)) {
            failure = Failure{FailureKind::kSystem, wavPath_, wav_.Error()};
        } else if (!busPath_.empty() && !bus_.Create(busPath_)) {
            failure = Failure{FailureKind::kSystem, busPath_, bus_.Error()};
        } else {
            return true;
        }
        return false;
    }
    void Call(const host::CallRecord&, const std::string&, uint64_t) override {}
    // `count` is the number of bytes really filled and `length` the buffer's full size. The bus
    // file gets `length` bytes for each played buffer, while the raw and WAV files get just the
    // `count` bytes, including those of buffers handed back unplayed.
    void Buffer(const uint8_t* data, uint32_t count, uint32_t length, uint64_t,
                bool played) override {
        // What Close hands back never played on the bus.
        if (!busPath_.empty() && played) {
            static const uint8_t kSilence[4096] = {};
            bus_.Write(data, count);
            // Pads with zeros in blocks of at most 4096 bytes. A buffer of 10240 bytes with 1024
            // filled leaves 9216, written as 4096, 4096 and 1024. `count` must not exceed
            // `length`, or the unsigned difference wraps round to a huge number.
            for (uint32_t left = length - count; left > 0;) {
                uint32_t step = left < sizeof kSilence ? left : sizeof kSilence;
                bus_.Write(kSilence, step);
                left -= step;
            }
        }
        // This has to come after the bus part: an empty buffer adds nothing to the raw and WAV
        // files, but on the bus it still takes up its full length in silence.
        if (count == 0) return;
        if (!rawPath_.empty()) raw_.Write(data, count);
        // The stream is big-endian and a WAV file little-endian, so the bytes pass through the
        // decoder instead of being written directly.
        if (wav_.Open()) wavFrames_.Bytes(data, count, wav_);
    }
    // Says of each file asked for that it was not written, as nothing streamed; answers the
    // status that ends the command, kExitOk when none was asked for.
    int NotWritten(std::ostream& err) const {
        // Each path is reported with the same kind, so keeping only the last status loses nothing.
        int status = kExitOk;
        for (const std::string* path : {&rawPath_, &wavPath_, &busPath_}) {
            if (path->empty()) continue;
            status = ReportFailure(err, FailureKind::kRejected, *path,
                                   "not written: the module opened no file, so nothing streamed");
        }
        return status;
    }
    // False, with why in `failure`, when anything failed to be written.
    bool Close(Failure& failure) {
        // Each output is finished even when an earlier one failed, so one bad file does not cost
        // the others. With several failures `failure` ends up holding the last, in the order raw,
        // bus, WAV, while the answer stays false.
        bool written = true;
        if (!rawPath_.empty() && !raw_.Commit()) {
            failure = Failure{FailureKind::kSystem, rawPath_, raw_.Error()};
            written = false;
        }
        if (!busPath_.empty() && !bus_.Commit()) {
            failure = Failure{FailureKind::kSystem, busPath_, bus_.Error()};
            written = false;
        }
        if (wav_.Open()) {
            if (!wav_.Close()) {
                failure = Failure{FailureKind::kSystem, wavPath_, wav_.Error()};
                // The file was closed properly here but is shorter than the stream, so it counts
                // as a failure and the command does not end with a success status.
                written = false;
            } else if (wav_.LimitReached()) {
                failure = Failure{FailureKind::kSystem, wavPath_,
                                  "a WAV file ends at 4 GiB: it holds the stream up to there, and "
                                  "--out holds all of it raw"};
                written = false;
            }
        }
        return written;
    }

  private:
    std::string rawPath_;
    std::string wavPath_;
    std::string busPath_;
    uint16_t channels_;
    uint32_t rate_;
    ReplacingFile raw_;
    ReplacingFile bus_;
    WavWriter wav_;
    // Initialised from `channels_`, which therefore has to stay declared above it: members are
    // initialised in the order of their declaration.
    StreamDecoder wavFrames_{channels_};
};

// The warnings of a stream the module plays other than the user likely meant; empty for none.
std::vector<std::string> PlayWarnings(const PlaybackSettings& settings) {
    std::vector<std::string> warnings;
    // The module swaps a WAV file's bytes in pairs from each buffer's start, and leaves a raw
    // file's as they are.
    if (settings.bufferBytes % 2 != 0 && (IsWavName(settings.file) || IsWavName(settings.next))) {
        warnings.push_back(Printed(
            "--buffer-bytes %lu is odd: the module swaps a WAV file's bytes in pairs from each "
            "buffer's start and leaves the last byte as it is, so the bus gets a click up to "
            "full scale where each buffer ends, and every second buffer a byte out of step, each "
            "of its samples made of the bytes of two others (in stereo, of the other channel); "
            "an even size such as %lu plays the file as it is",
            static_cast<unsigned long>(settings.bufferBytes),
            static_cast<unsigned long>(settings.bufferBytes) + 1));
    }
    return warnings;
}

}  // namespace

// Works in three stages: read and check the options, stream through Play with a list of watchers,
// then finish the files and report. Problems found in the first stage return before the module is
// asked to play anything. The settings are filled step by step, and the outputs, the plot and the
// byte rate are built from them, so they must come after the rate and bandwidth are settled.
int PlayCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(PlayTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    const std::vector<std::string> files = ExpandWildcards(options.Operands());
    // Counted after the wildcards are expanded, so a pattern that matches exactly one file is
    // accepted and one that matches two is refused.
    if (files.size() != 1) return options.Usage(err, "play takes one file");
    PlaybackSettings settings;
    settings.modulePath = options.Text("--module");
    settings.dir = options.Text("--dir");
    settings.file = files[0];
    settings.next = options.Text("--next");
    settings.repeat = options.Flag("--repeat");
    settings.verbose = options.Whole("--verbose");
    // The answer can be ignored because the table gives --rate a default, so there is a value to
    // read in any case.
    options.Rate("--rate", settings.rate);
    settings.bufferBytes = static_cast<uint32_t>(options.Whole("--buffer-bytes"));
    settings.inFlight = options.Whole("--in-flight");
    settings.seconds = options.Positive("--seconds");
    // An accepted --seconds is above 0, so 0 here can only mean that it was not given.
    if (settings.repeat && settings.seconds == 0) {
        return options.Usage(err, "--repeat loops for ever: say for how long with --seconds");
    }
    PlotWindow window;
    if (!ReadPlotWindow(options, window, err)) return kExitUsage;
    // What is no regular file, or one the user may not read, is refused in the system's words
    // before the module is asked, whose open of a FIFO would wait for a writer and which only
    // says it cannot open the rest; unless the user means a pipe.
    if (!options.Flag("--pipe")) {
        for (const std::string& name : {settings.file, settings.next}) {
            std::string why;
            // The path is resolved against --dir for the check, but the report shows the name as
            // the user typed it. An empty name is a --next that was not given.
            if (!name.empty() && !IsReadableFile(PathOnDisk(name, settings.dir), why)) {
                return ReportFailure(err, FailureKind::kSystem, name, why);
            }
        }
    }
    if (options.Given("--sample-freq")) {
        // A separate sign is needed because 0 is a valid value to pass to the module and cannot
        // stand for "not given". The table's range fits int32_t, so the cast below keeps the
        // value.
        settings.sampleFreqGiven = true;
        settings.sampleFreq = static_cast<int32_t>(options.Whole("--sample-freq"));
    }
    const bool json = options.Flag("--json");
    const std::vector<std::string> warnings = PlayWarnings(settings);
    // Warnings go to `err` in both modes, which leaves `out` a single parseable document under
    // --json; the document repeats them in its own array.
    for (const std::string& warning : warnings) err << "sonaq-host: warning: " << warning << "\n";
    long bandwidth = options.Whole("--bandwidth");
    // The lowest value the table accepts is 1, so 0 means the option was not given and the default
    // is taken from the file itself.
    settings.bandwidth =
        bandwidth > 0 ? bandwidth : DefaultBandwidth(PathOnDisk(settings.file, settings.dir));

    // Samples are two bytes each, so 4 bytes per frame make 2 channels. The largest bandwidth,
    // 65536, gives 32768, which still fits uint16_t.
    StreamOutputs outputs(options.Text("--out"), options.Text("--out-wav"),
                          options.Text("--out-bus"), static_cast<uint16_t>(settings.bandwidth / 2),
                          static_cast<uint32_t>(settings.rate.Hz()));
    std::string plotPath = options.Text("--plot");
    std::unique_ptr<PlaybackPlot> plot;
    if (!plotPath.empty()) {
        std::string why;
        // Checked before streaming, so that a plot path that cannot be written is reported at once
        // and not after the whole run.
        if (!CanReplace(plotPath, why)) {
            return ReportFailure(err, FailureKind::kSystem, plotPath, why);
        }
        plot = std::make_unique<PlaybackPlot>(
            settings, static_cast<size_t>(options.Whole("--plot-width")), window);
    }
    PlaybackResult result;
    Failure failure;
    double bytesPerSecond = settings.BytesPerSecond();
    bool loaded;
    std::string chosen;
    if (settings.sampleFreqGiven) {
        chosen = Printed(
            "SonaqSetSampleFreq(%ld): the module checks WAV files against %s (1 "
            "selects 48 000 Hz, every other value 44 100 Hz)",
            static_cast<long>(settings.sampleFreq),
            host::ChannelRate::FromSelector(settings.sampleFreq).Words());
        if (!json) out << chosen << "\n";
    }
    // Under --json the printer still runs, for its progress line on `err`; its timeline text lands
    // here and is dropped.
    std::ostringstream ignored;
    TimelineJson timelineJson(bytesPerSecond);
    {
        TimelinePrinter timeline(bytesPerSecond, json ? ignored : out, err);
        // The list holds plain pointers and owns nothing, so each watcher must stay alive until
        // Play returns.
        std::vector<PlaybackWatcher*> watchers = {&timeline, &outputs};
        if (json) watchers.push_back(&timelineJson);
        if (plot != nullptr) watchers.push_back(plot.get());
        loaded = Play(settings, watchers, failure, result);
    }
    if (!loaded) return ReportFailure(err, failure);

    // A file the module did not open streamed nothing: no output is made of it, and one of an
    // earlier run is left as it was.
    const bool streamed = result.answer.Accepted();
    bool written = !streamed || outputs.Close(failure);
    // Write stands first in the condition so the plot is drawn even when an output file failed. If
    // both fail, the plot's failure is the one reported.
    if (plot != nullptr) written = plot->Write(plotPath, result, failure) && written;
    const Failures failures = result.answer.FailuresAbout(settings.file);
    if (json) {
        out << timelineJson.Document(settings, result, chosen, warnings, failures);
    } else {
        out << Counted(result.buffers, "buffer") << ", " << Counted(result.bytes, "byte") << ", "
            << Printed("%.3f s of audio (%s, %ld bytes per frame)\n",
                       static_cast<double>(result.bytes) / bytesPerSecond, settings.rate.Words(),
                       settings.bandwidth);
    }
    // The summary or document is already out by now, so a failed write does not hide it. A write
    // failure ends the command here, ahead of the failures the module reported.
    if (!written) return ReportFailure(err, failure);
    const int status = ReportFailures(err, failures);
    // When nothing streamed, the higher of the two statuses wins, so the notes about unwritten
    // files cannot lower the one from the module's own failures.
    return streamed ? status : std::max(status, outputs.NotWritten(err));
}

}  // namespace tool
