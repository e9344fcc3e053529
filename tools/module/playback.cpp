#include "module/playback.h"

#include "buffer_ring.h"
#include "host_session.h"
#include "module/call_words.h"
#include "script_functions.h"
#include "util/native_path.h"

namespace tool {
namespace {

constexpr char kBeyondDefaultPath[] =
    "the module puts --dir before every name without a drive, so no name reaches this file from "
    "there: name it within --dir, or leave --dir out";

// Whether the module finds a name where it is meant with a default directory set: a plain name
// lies in that directory, and a name with a drive stands as it is.
bool ReachedFromDefaultPath(const std::string& name) {
    return IsPlainName(name) || name.find(":\\") != std::string::npos;
}

class Playback {
  public:
    Playback(const PlaybackSettings& settings, const std::vector<PlaybackWatcher*>& watchers,
             PlaybackResult& result)
        : settings_(settings), watchers_(watchers), result_(result) {}

    bool Run(Failure& failure) {
        if (!LoadModule(session_, settings_.modulePath, failure)) return false;
        for (PlaybackWatcher* watcher : watchers_) {
            if (!watcher->Start(failure)) return false;
        }
        int32_t selector = settings_.rate.Selector();
        session_.stream.sampleRateSelector = selector;
        session_.transcript.keep = false;
        session_.buffers.keepHistory = false;
        // The notifications and message lines, not a record of every hand-back.
        session_.transcript.observedKinds = host::Transcript::KindBit(host::CallKind::kState) |
                                            host::Transcript::KindBit(host::CallKind::kError) |
                                            host::Transcript::KindBit(host::CallKind::kMessage);
        session_.transcript.observer = [this](const host::CallRecord& call) { OnCall(call); };
        session_.stream.onReturn = [this](uint8_t* buffer, uint32_t count) {
            OnReturn(buffer, count);
        };

        session_.BindStream();
        session_.BindScript();
        std::string dir, file, next;
        if (!NamesForModule(dir, file, next, failure)) return false;
        if (!settings_.dir.empty()) session_.SetDefaultPath(dir);
        session_.SetRepeat(settings_.repeat ? 1 : 0);
        session_.SetVerbose(static_cast<int32_t>(settings_.verbose));
        session_.SetSampleFreq(settings_.sampleFreqGiven ? settings_.sampleFreq : selector);
        session_.Open(static_cast<uint32_t>(settings_.bandwidth));
        session_.SetFile(file);
        if (!settings_.next.empty()) session_.SetNextFile(next);
        if (result_.answer.Accepted()) Stream();
        // What Close hands back was never played: the stream ends where streaming stopped.
        closing_ = true;
        session_.Close();
        return true;
    }

  private:
    // The names as the module is to be handed them: in the system's code page, each where the
    // user means it (util/native_path.h), the default directory ending in a separator so that
    // the module takes all of it for the directory, a dotted last part ("..", "a.d") included.
    bool NamesForModule(std::string& dir, std::string& file, std::string& next, Failure& failure) {
        if (!ModuleName(settings_.dir, dir) || !ModuleName(settings_.file, file) ||
            !ModuleName(settings_.next, next)) {
            failure = Failure{FailureKind::kRejected, settings_.file, UnnamableReason()};
            return false;
        }
        if (dir.empty()) return true;
        if (dir.back() != '/' && dir.back() != '\\') dir += '/';
        for (const std::string* name : {&file, &next}) {
            if (!name->empty() && !ReachedFromDefaultPath(*name)) {
                const std::string& given = name == &file ? settings_.file : settings_.next;
                failure = Failure{FailureKind::kUsage, given, kBeyondDefaultPath};
                return false;
            }
        }
        return true;
    }

    void Stream() {
        uint32_t size = settings_.bufferBytes;
        // At 44100 Hz and a bandwidth of 4, 2 seconds make 352800 bytes, reached with the 345th
        // full buffer of 1024. A target of 0 sets no limit, and only running dry ends the stream.
        double target = settings_.seconds * settings_.BytesPerSecond();
        auto wanted = [&] {
            return !result_.answer.RanDry() &&
                   !(target > 0 && static_cast<double>(result_.bytes) >= target);
        };
        // Asked before each submission, as the module may run dry while the first buffers go in.
        for (long i = 0; i < settings_.inFlight && wanted(); ++i) session_.Submit(size);
        ring_.Recycle([&](uint8_t* buffer) { session_.Resubmit(buffer, size); }, wanted);
    }

    void OnCall(const host::CallRecord& received) {
        const host::CallRecord call = InUtf8(received);
        result_.answer.See(call);
        // The calls a user is shown; the rest are the host's business.
        std::string described = DescribeCall(call);
        if (described.empty()) return;
        for (PlaybackWatcher* watcher : watchers_) {
            watcher->Call(call, described, result_.streamBytes);
        }
    }

    // A 1024-byte buffer that comes back with 300 bytes adds 300 to bytes but 1024 to streamBytes.
    // Buffers returned during Close still count in bytes, not in streamBytes.
    void OnReturn(uint8_t* buffer, uint32_t count) {
        const uint8_t* data = session_.buffers.LastReturned();
        if (count > 0) {
            ++result_.buffers;
            result_.bytes += count;
        }
        bool played = !closing_;
        for (PlaybackWatcher* watcher : watchers_) {
            watcher->Buffer(data, count, settings_.bufferBytes, result_.streamBytes, played);
        }
        // Moved on only after the watchers were told, so that they get the position where this
        // buffer starts.
        if (played) result_.streamBytes += settings_.bufferBytes;
        ring_.Returned(buffer);
    }

    const PlaybackSettings& settings_;
    const std::vector<PlaybackWatcher*>& watchers_;
    PlaybackResult& result_;
    host::HostSession session_;
    host::BufferRing ring_;
    bool closing_ = false;
};

}  // namespace

bool Play(const PlaybackSettings& settings, const std::vector<PlaybackWatcher*>& watchers,
          Failure& failure, PlaybackResult& result) {
    result = PlaybackResult{};
    return Playback(settings, watchers, result).Run(failure);
}

bool IsPlainName(const std::string& file) {
    const size_t separator = file.find_last_of("/\\");
    const bool dotted = separator != std::string::npos &&
                        file.substr(0, separator + 1).find("..") != std::string::npos;
    return !file.empty() && file[0] != '/' && file[0] != '\\' &&
           !(file.size() >= 2 && file[1] == ':') && !dotted;
}

std::string PathOnDisk(const std::string& file, const std::string& dir) {
    return IsPlainName(file) && !dir.empty() ? dir + "/" + file : file;
}

}  // namespace tool
