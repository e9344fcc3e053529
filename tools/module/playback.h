// Streams a file through the module as a host application would: the module loaded and bound,
// the script's settings made, the file (and the next one) set, and buffers handed round until
// the module runs out of data or enough audio has come. Those who watch see every notification
// and message line, and every buffer as the host got it back, as it happens.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "call_record.h"
#include "module/module_session.h"

namespace tool {

struct PlaybackSettings {
    std::string modulePath;  // empty: the module beside this tool
    std::string dir;         // the script's default directory; empty: none set
    std::string file;
    std::string next;  // empty: none
    bool repeat = false;
    long verbose = 0;
    host::ChannelRate rate;
    // What the script passes to SonaqSetSampleFreq, when it is not the rate's own selector: 48000
    // there selects 44 100 Hz, as a script that writes it gets.
    bool sampleFreqGiven = false;
    int32_t sampleFreq = 0;
    long bandwidth = 4;
    uint32_t bufferBytes = 1024;
    long inFlight = 4;
    double seconds = 0;  // 0: until the module runs out of data

    double BytesPerSecond() const {
        return static_cast<double>(rate.Hz()) * static_cast<double>(bandwidth);
    }
};

class PlaybackWatcher {
  public:
    // The module is loaded and nothing has streamed yet: a watcher that cannot start (an output
    // that cannot be written) says why in `failure` and answers false, and nothing streams.
    virtual bool Start(Failure& failure) {
        (void)failure;
        return true;
    }
    // A notification or message line, `described` as the user is shown it (DescribeCall), when
    // the stream as the bus plays it stands at `streamBytes`.
    virtual void Call(const host::CallRecord& call, const std::string& described,
                      uint64_t streamBytes) = 0;
    // A buffer as the host got it back: `count` bytes of its `length`, the rest silence on the
    // bus, starting at `streamBytes`. The buffers Close hands back were never played: they come
    // with `played` false and take no stream time.
    virtual void Buffer(const uint8_t* data, uint32_t count, uint32_t length, uint64_t streamBytes,
                        bool played) = 0;

  protected:
    ~PlaybackWatcher() = default;
};

struct PlaybackResult {
    ModuleAnswer answer{false};
    unsigned long buffers = 0;  // handed back with audio
    uint64_t bytes = 0;         // of audio handed back
    uint64_t streamBytes = 0;   // every played buffer at its full length
};

// False, with why in `failure`, when the module cannot be loaded or a watcher cannot start; the
// module's own answer about the file is in the result.
bool Play(const PlaybackSettings& settings, const std::vector<PlaybackWatcher*>& watchers,
          Failure& failure, PlaybackResult& result);

// A name the module opens in its default directory: relative, with no drive and no ".." in its
// folder.
bool IsPlainName(const std::string& file);

// Where the tool itself finds a file the module is given: a plain name lies in the default
// directory, as the module takes it; any other is the user's, from the working folder.
std::string PathOnDisk(const std::string& file, const std::string& dir);

}  // namespace tool
