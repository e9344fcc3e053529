// `sonaq-host play`: streams a file through the module as a host application would, and shows
// what the module told the script and the user on the way.
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>

#include "commands.h"
#include "host_session.h"
#include "options.h"
#include "terminal.h"
#include "timeline.h"
#include "wav_inspect.h"
#include "wav_writer.h"

namespace tool {
namespace {

struct PlaySettings {
    std::string modulePath;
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
    std::string file;
};

class Player {
  public:
    explicit Player(const PlaySettings& settings) : settings_(settings) {}

    int Play() {
        if (!session_.Load(ModulePathOption(settings_.modulePath))) {
            std::cerr << "sonaq-host: " << session_.LoadError() << "\n";
            return kExitSystem;
        }
        if (!OpenOutputs()) return kExitSystem;
        bytesPerSecond_ = static_cast<double>(settings_.rate) * bandwidth_;

        int32_t selector = settings_.rate == 48000 ? 1 : 0;
        session_.stream.sampleRateSelector = selector;
        session_.transcript.keep = false;
        session_.buffers.keepHistory = false;
        session_.transcript.onAdd = [this](const std::string& call) { OnCall(call); };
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
        if (opened_) Stream();
        session_.Close();
        progress_.Clear();
        return Finish();
    }

  private:
    void Stream() {
        uint32_t size = static_cast<uint32_t>(settings_.bufferBytes);
        double target = settings_.seconds * bytesPerSecond_;
        for (long i = 0; i < settings_.inFlight && !Done(target); ++i) session_.Submit(size);
        // Each buffer that came back is handed in again, oldest first, until the module runs
        // out of data or enough audio has come.
        while (!Done(target) && !free_.empty()) {
            uint8_t* buffer = free_.front();
            free_.pop_front();
            session_.Resubmit(buffer, size);
            progress_.Show(Seconds());
        }
    }

    bool Done(double target) const { return dry_ || (target > 0 && bytes_ >= target); }

    double Seconds() const { return static_cast<double>(bytes_) / bytesPerSecond_; }

    void OnCall(const std::string& call) {
        if (call.rfind("OnSonaqState 1", 0) == 0) opened_ = true;
        if (call.rfind("OnSonaqError 1", 0) == 0) dry_ = true;
        std::string shown = DescribeCall(call);
        if (call.rfind("OnSonaqError 2", 0) == 0 || call.rfind("OnSonaqError 6", 0) == 0 ||
            call.rfind("WriteMessage 3", 0) == 0) {
            failures_.push_back(shown);
        }
        if (shown.empty()) return;
        progress_.Clear();
        std::printf("%10.3f s  %s\n", Seconds(), shown.c_str());
    }

    void OnReturn(uint8_t* buffer, uint32_t count) {
        if (count > 0) {
            ++buffers_;
            bytes_ += count;
            const uint8_t* data = session_.buffers.LastReturned();
            if (out_ != nullptr) std::fwrite(data, 1, count, out_);
            if (wav_.Open()) wav_.Append(data, count);
        }
        free_.push_back(buffer);
    }

    bool OpenOutputs() {
        bandwidth_ = settings_.bandwidth > 0 ? settings_.bandwidth : DefaultBandwidth(PathOnDisk());
        if (!settings_.out.empty()) {
            out_ = std::fopen(settings_.out.c_str(), "wb");
            if (out_ == nullptr) {
                std::cerr << "sonaq-host: cannot write " << settings_.out << "\n";
                return false;
            }
        }
        if (!settings_.outWav.empty() &&
            !wav_.Create(settings_.outWav, static_cast<uint16_t>(bandwidth_ / 2),
                         static_cast<uint32_t>(settings_.rate))) {
            std::cerr << "sonaq-host: cannot write " << settings_.outWav << "\n";
            return false;
        }
        return true;
    }

    // Where the tool itself finds the file: a plain name lies in --dir, as the module takes it.
    std::string PathOnDisk() const {
        const std::string& file = settings_.file;
        bool plain = file.find(":\\") == std::string::npos &&
                     file.find("..") == std::string::npos && !file.empty() && file[0] != '/' &&
                     file[0] != '\\';
        return plain && !settings_.dir.empty() ? settings_.dir + "/" + file : file;
    }

    int Finish() {
        bool written = true;
        if (out_ != nullptr) written = std::fclose(out_) == 0 && written;
        if (wav_.Open()) written = wav_.Close() && written;
        std::printf("%lu buffers, %llu bytes, %.3f s of audio (%ld Hz, %ld bytes per frame)\n",
                    buffers_, static_cast<unsigned long long>(bytes_), Seconds(), settings_.rate,
                    bandwidth_);
        if (!written) {
            std::cerr << "sonaq-host: writing the output failed\n";
            return kExitSystem;
        }
        if (!opened_ && failures_.empty()) failures_.push_back("no file was opened");
        for (const std::string& failure : failures_) {
            std::cerr << "sonaq-host: " << settings_.file << ": " << failure << "\n";
        }
        return failures_.empty() ? kExitOk : kExitRejected;
    }

    PlaySettings settings_;
    host::HostSession session_;
    long bandwidth_ = 4;
    double bytesPerSecond_ = 1;
    std::deque<uint8_t*> free_;
    unsigned long buffers_ = 0;
    uint64_t bytes_ = 0;
    bool opened_ = false;
    bool dry_ = false;
    std::vector<std::string> failures_;
    std::FILE* out_ = nullptr;
    WavWriter wav_;
    Progress progress_;
};

}  // namespace

int PlayCommand(const Arguments& arguments) {
    Options options(arguments);
    PlaySettings settings;
    settings.modulePath = options.Value("--module");
    settings.dir = options.Value("--dir");
    settings.repeat = options.Flag("--repeat");
    settings.verbose = options.Number("--verbose", 0, -1000, 1000);
    settings.rate = options.Number("--rate", 48000, 0, 1 << 30);
    settings.bandwidth = options.Number("--bandwidth", 0, 1, 1 << 16);
    settings.next = options.Value("--next");
    settings.bufferBytes = options.Number("--buffer-bytes", 1024, 1, 1 << 24);
    settings.inFlight = options.Number("--in-flight", 4, 1, 1024);
    settings.seconds = options.Decimal("--seconds", 0);
    settings.out = options.Value("--out");
    settings.outWav = options.Value("--out-wav");
    std::vector<std::string> files = options.Positional();
    if (!options.Error().empty()) return UsageError(options.Error());
    if (settings.rate != 44100 && settings.rate != 48000) {
        return UsageError("--rate takes 44100 or 48000");
    }
    if (files.size() != 1) return UsageError("play takes one file");
    if (settings.repeat && settings.seconds == 0) {
        return UsageError("--repeat loops for ever: say for how long with --seconds");
    }
    settings.file = files[0];
    return Player(settings).Play();
}

}  // namespace tool
