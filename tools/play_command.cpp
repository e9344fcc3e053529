// `sonaq-host play`: streams a file through the module as a host application would, and shows
// what the module told the script and the user on the way.
#include <cstdio>
#include <deque>
#include <memory>

#include "commands.h"
#include "host_session.h"
#include "module_session.h"
#include "module_verdict.h"
#include "plot_marks.h"
#include "replacing_file.h"
#include "svg_plot.h"
#include "terminal.h"
#include "text_format.h"
#include "timeline.h"
#include "wav_layout.h"
#include "wav_writer.h"

namespace tool {

// Built once, on the first call. The range of --rate only bounds the number; PlayCommand narrows
// it to the two rates allowed.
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
            {"--rate", ValueType::kWhole, "44100|48000", "48000", "the channel's sample rate", 0,
             1 << 30},
            {"--bandwidth", ValueType::kWhole, "N", nullptr,
             "bytes per frame of the stream (default: twice the WAV\nfile's channel count, 4 for "
             "raw files)",
             1, 1 << 16},
            {"--next", ValueType::kText, "FILE", nullptr, "file to follow when the first one ends"},
            {"--buffer-bytes", ValueType::kWhole, "N", "1024", "bytes per stream buffer", 1,
             1 << 24},
            {"--in-flight", ValueType::kWhole, "K", "4", "buffers handed to the module at a time",
             1, 1024},
            {"--out", ValueType::kText, "FILE", nullptr,
             "write the stream as handed back (big-endian raw)"},
            {"--out-wav", ValueType::kText, "FILE", nullptr,
             "write the stream as a little-endian WAV file"},
            PlotOption("draw the stream and every notification as an SVG file"),
            PlotWidthOption(),
        }};
    return table;
}

namespace {

// Zero and the empty string stand for "not asked for", which is what Player tests before it uses a
// setting.
struct PlaySettings {
    std::string dir;
    bool repeat = false;
    long verbose = 0;
    long rate = 48000;
    long bandwidth = 0;  // 0: from the file
    std::string next;
    long bufferBytes = 1024;
    long inFlight = 4;
    double seconds = 0;  // 0: until the file ends
    std::string out;
    std::string outWav;
    std::string plot;
    long plotWidth = 1600;
    std::string file;
};

// Runs one playback. Play sets up the session, Stream feeds it buffers, and OnCall and OnReturn
// gather what comes back into the counters, outputs and verdict that Finish reports. Nothing is
// reset afterwards, so each object serves a single Play.
class Player {
  public:
    Player(const PlaySettings& settings, std::ostream& out, std::ostream& err)
        : settings_(settings), out_(out), err_(err), progress_(err) {}

    int Play(const ParsedArguments& arguments) {
        if (!LoadModule(session_, arguments, err_)) return kExitSystem;
        // This also settles bandwidth_, which the next line needs: 48000 Hz at 4 bytes per frame
        // makes 192000 bytes per second.
        if (!OpenOutputs()) return kExitSystem;
        bytesPerSecond_ = static_cast<double>(settings_.rate) * bandwidth_;

        // The same selector goes to the stream and to SetSampleFreq below, so both sides agree on
        // the rate: 1 for 48000, 0 for 44100.
        int32_t selector = settings_.rate == 48000 ? 1 : 0;
        session_.stream.sampleRateSelector = selector;
        // Calls and buffers are dealt with as they arrive, through the two callbacks set next, and
        // no stored list is read later.
        session_.transcript.keep = false;
        session_.buffers.keepHistory = false;
        // The callbacks are in place before the first bind, so calls made during setup reach the
        // verdict too; the test of Opened() further down depends on that. They capture this, so
        // the Player must not move while the session can still call them.
        session_.transcript.observer = [this](const host::CallRecord& call) { OnCall(call); };
        session_.stream.onReturn = [this](uint8_t* buffer, uint32_t count) {
            OnReturn(buffer, count);
        };

        session_.BindStream();
        session_.BindScript();
        if (!settings_.dir.empty()) session_.SetDefaultPath(settings_.dir);
        session_.SetRepeat(settings_.repeat ? 1 : 0);
        session_.SetVerbose(static_cast<int32_t>(settings_.verbose));
        session_.SetSampleFreq(selector);
        session_.Open(static_cast<uint32_t>(bandwidth_));
        session_.SetFile(settings_.file);
        if (!settings_.next.empty()) session_.SetNextFile(settings_.next);
        if (verdict_.Opened()) Stream();
        // What Close hands back was never played: the stream ends where streaming stopped.
        closing_ = true;
        // With closing_ set, OnReturn still counts and writes the bytes it is given but leaves the
        // plot and the stream time alone.
        session_.Close();
        // Removes the progress display before the summary is printed.
        progress_.Clear();
        return Finish();
    }

  private:
    void Stream() {
        uint32_t size = static_cast<uint32_t>(settings_.bufferBytes);
        // 2.5 seconds at 192000 bytes per second make a target of 480000 bytes. Without --seconds
        // the target is 0, which Done takes as no limit.
        double target = settings_.seconds * bytesPerSecond_;
        // Primes the module with the buffers that then circulate. The defaults, 4 buffers of 1024
        // bytes, hold about 21 ms at 192000 bytes per second. Done is asked before each one, as
        // the module may run dry during this loop already.
        for (long i = 0; i < settings_.inFlight && !Done(target); ++i) session_.Submit(size);
        // Each buffer that came back is handed in again, oldest first, until the module runs
        // out of data or enough audio has come.
        while (!Done(target) && !free_.empty()) {
            uint8_t* buffer = free_.front();
            // Taken off the queue before it is handed in, because OnReturn puts the pointer back
            // once the module returns it. If no buffer has come back the queue is empty and the
            // loop ends instead of waiting.
            free_.pop_front();
            session_.Resubmit(buffer, size);
            progress_.Show(StreamSeconds());
        }
    }

    // Measures bytes_, the audio really delivered, so silence at the end of short buffers does not
    // use up --seconds.
    bool Done(double target) const { return verdict_.RanDry() || (target > 0 && bytes_ >= target); }

    // Audio handed back so far.
    double Seconds() const { return static_cast<double>(bytes_) / bytesPerSecond_; }
    // Stream time: every buffer handed back counts at its full length, as the bus plays it, the
    // part it came back without as silence.
    double StreamSeconds() const { return static_cast<double>(streamBytes_) / bytesPerSecond_; }

    // The verdict sees every call, even one that DescribeCall has no text for; such a call is
    // neither printed nor marked in the plot.
    void OnCall(const host::CallRecord& call) {
        verdict_.See(call);
        std::string shown = DescribeCall(call);
        if (shown.empty()) return;
        progress_.Clear();
        // The time is that of the buffers handed back before this call: 96000 stream bytes at
        // 192000 per second print as 0.500 s.
        out_ << Printed("%10.3f s  %s\n", StreamSeconds(), shown.c_str());
        if (plot_ != nullptr) marks_.See(call, *plot_);
    }

    // Takes the bytes from LastReturned; `buffer` itself is only kept as the handle to submit
    // again.
    void OnReturn(uint8_t* buffer, uint32_t count) {
        const uint8_t* data = session_.buffers.LastReturned();
        // A buffer that comes back empty is left out of the totals and the files, yet below it
        // still advances the stream time and is queued again.
        if (count > 0) {
            ++buffers_;
            bytes_ += count;
            if (stream_ != nullptr) std::fwrite(data, 1, count, stream_);
            if (wav_.Open()) wav_.Append(data, count);
        }
        // A 1024-byte buffer returned with 600 bytes adds 600 to bytes_ but 1024 to streamBytes_;
        // the other 424 count as silence.
        if (!closing_) {
            uint32_t length = static_cast<uint32_t>(settings_.bufferBytes);
            if (plot_ != nullptr) {
                // Loops gets the stream position at the end of this buffer, so it must run before
                // streamBytes_ moves on.
                marks_.Loops(streamBytes_ + length, *plot_);
                plot_->Returned(data, count, length);
            }
            streamBytes_ += length;
        }
        free_.push_back(buffer);
    }

    bool OpenOutputs() {
        // Comes first because the WAV file and the plot both derive their channel count from it,
        // at two bytes a sample: 4 bytes per frame make 2 channels.
        bandwidth_ = settings_.bandwidth > 0 ? settings_.bandwidth : DefaultBandwidth(PathOnDisk());
        if (!settings_.out.empty()) {
            stream_ = std::fopen(settings_.out.c_str(), "wb");
            if (stream_ == nullptr) {
                err_ << "sonaq-host: cannot write " << settings_.out << "\n";
                return false;
            }
        }
        if (!settings_.outWav.empty() &&
            !wav_.Create(settings_.outWav, static_cast<uint16_t>(bandwidth_ / 2),
                         static_cast<uint32_t>(settings_.rate))) {
            err_ << "sonaq-host: cannot write " << settings_.outWav << "\n";
            return false;
        }
        // The plot is gathered in memory; its path is first touched in WritePlot, so a path that
        // cannot be written shows up only after the playback.
        if (!settings_.plot.empty()) {
            plot_ = std::make_unique<StreamPlot>(static_cast<uint16_t>(bandwidth_ / 2),
                                                 static_cast<uint32_t>(settings_.rate),
                                                 static_cast<size_t>(settings_.plotWidth));
            marks_.Files(settings_.file, PathOnDisk(settings_.file), settings_.next,
                         PathOnDisk(settings_.next), settings_.repeat);
        }
        return true;
    }

    // Where the tool itself finds the file: a plain name lies in --dir, as the module takes it.
    std::string PathOnDisk() const { return PathOnDisk(settings_.file); }
    // With --dir music, "a.wav" and "sub/a.wav" become "music/a.wav" and "music/sub/a.wav". A name
    // with a drive, a leading slash or ".." anywhere in it stays as given, and so does an empty
    // one.
    std::string PathOnDisk(const std::string& file) const {
        bool plain = file.find(":\\") == std::string::npos &&
                     file.find("..") == std::string::npos && !file.empty() && file[0] != '/' &&
                     file[0] != '\\';
        return plain && !settings_.dir.empty() ? settings_.dir + "/" + file : file;
    }

    // Closes the outputs, prints the totals and picks the exit status. An output failure outranks
    // the verdict: the module's failures are then not reported and the status is kExitSystem.
    int Finish() {
        bool written = true;
        // The closing call stands left of && here and below, so an earlier failure does not keep a
        // later output from being finished.
        if (stream_ != nullptr) written = std::fclose(stream_) == 0 && written;
        stream_ = nullptr;
        if (wav_.Open()) written = wav_.Close() && written;
        if (plot_ != nullptr) written = WritePlot() && written;
        out_ << Printed("%lu buffers, %llu bytes, %.3f s of audio (%ld Hz, %ld bytes per frame)\n",
                        buffers_, static_cast<unsigned long long>(bytes_), Seconds(),
                        settings_.rate, bandwidth_);
        if (!written) {
            err_ << "sonaq-host: writing the output failed\n";
            return kExitSystem;
        }
        return verdict_.ReportFailures(settings_.file, err_) ? kExitRejected : kExitOk;
    }

    bool WritePlot() {
        std::string files =
            settings_.file + (settings_.next.empty() ? "" : ", then " + settings_.next);
        std::string title = Printed(
            "%s - %ld Hz, bandwidth %ld, %ld-byte buffers, %.3f s%s", files.c_str(), settings_.rate,
            bandwidth_, settings_.bufferBytes, StreamSeconds(), settings_.repeat ? ", repeat" : "");
        // Says in the picture itself that it is incomplete.
        if (plot_->LeftOut() > 0) {
            title += Printed(" (%llu more marks not drawn)",
                             static_cast<unsigned long long>(plot_->LeftOut()));
        }
        ReplacingFile file;
        std::string svg = RenderSvg(*plot_, title, static_cast<size_t>(settings_.plotWidth));
        // The order matters: Commit is reached only once the whole text has been written.
        if (!file.Create(settings_.plot) || !file.Write(svg.data(), svg.size()) || !file.Commit()) {
            err_ << "sonaq-host: cannot write " << settings_.plot << "\n";
            return false;
        }
        return true;
    }

    PlaySettings settings_;
    std::ostream& out_;
    std::ostream& err_;
    host::HostSession session_;
    long bandwidth_ = 4;
    // Replaced in Play once the bandwidth is known; until then 1 keeps the divisions defined.
    double bytesPerSecond_ = 1;
    // Buffers the module has given back, oldest in front.
    std::deque<uint8_t*> free_;
    unsigned long buffers_ = 0;
    // Bytes delivered, for --seconds and the summary; streamBytes_ counts full buffer lengths, for
    // the timeline and the plot title.
    uint64_t bytes_ = 0;
    uint64_t streamBytes_ = 0;
    bool closing_ = false;
    // Null unless --plot was given.
    std::unique_ptr<StreamPlot> plot_;
    PlotMarks marks_;
    ModuleVerdict verdict_;
    std::FILE* stream_ = nullptr;
    WavWriter wav_;
    Progress progress_;
};

}  // namespace

// Checks everything before a Player exists, so a usage mistake loads no module and creates no
// output file.
int PlayCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(PlayTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    PlaySettings settings;
    settings.dir = options.Text("--dir");
    settings.repeat = options.Flag("--repeat");
    settings.verbose = options.Whole("--verbose");
    settings.rate = options.Whole("--rate");
    // The table's range starts at 1, which leaves 0 free to mean that the file decides.
    settings.bandwidth = options.Whole("--bandwidth");
    settings.next = options.Text("--next");
    settings.bufferBytes = options.Whole("--buffer-bytes");
    settings.inFlight = options.Whole("--in-flight");
    settings.seconds = options.Positive("--seconds");
    settings.out = options.Text("--out");
    settings.outWav = options.Text("--out-wav");
    settings.plot = options.Text("--plot");
    settings.plotWidth = options.Whole("--plot-width");
    const std::vector<std::string>& files = options.Operands();
    if (settings.rate != 44100 && settings.rate != 48000) {
        return UsageError(err, "--rate takes 44100 or 48000");
    }
    if (files.size() != 1) return UsageError(err, "play takes one file");
    // Stream would have no target here, and a looping file offers no end to stop at.
    if (settings.repeat && settings.seconds == 0) {
        return UsageError(err, "--repeat loops for ever: say for how long with --seconds");
    }
    settings.file = files[0];
    return Player(settings, out, err).Play(options);
}

}  // namespace tool
