// The host application's objects as the module sees them: a streaming service, a script service
// and its script callbacks. Each records every call the module makes, in order, in a shared
// transcript, and answers as a test or a scenario sets it up.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "buffer_pool.h"
#include "call_record.h"
#include "channel_rate.h"
#include "host_views.h"

namespace host {

class Transcript {
  public:
    void Add(const CallRecord& call) {
        if (Observes(call.kind)) observer(call);
        if (keep) lines_.push_back(TranscriptLine(call));
    }
    // Whether a call of this kind is kept or observed: the host objects build no record of a
    // call nobody looks at, which long runs and the fuzzer make by the million.
    bool Wants(CallKind kind) const { return keep || Observes(kind); }
    bool Observes(CallKind kind) const { return observer && (observedKinds & KindBit(kind)) != 0; }
    static constexpr uint32_t KindBit(CallKind kind) { return 1u << static_cast<uint32_t>(kind); }
    // The calls so far as transcript lines, in order.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines that begin with one of the prefixes, in order.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const;
    void Clear() { lines_.clear(); }

    // Sees every call of the kinds in `observedKinds` as it comes; with `keep` off, no lines are
    // stored.
    std::function<void(const CallRecord&)> observer;
    uint32_t observedKinds = ~0u;
    bool keep = true;

  private:
    std::vector<std::string> lines_;
};

class StreamService {
  public:
    StreamService(Transcript& transcript, BufferPool& buffers);
    StreamService(const StreamService&) = delete;
    StreamService& operator=(const StreamService&) = delete;
    HostStreamService* View() { return reinterpret_cast<HostStreamService*>(&object_); }

    int32_t versionAnswer = 0;
    int32_t versionFirst = 1;
    int32_t versionSecond = 1;
    int32_t sampleRateAnswer = 0;
    int32_t sampleRateSelector = ChannelRate().Selector();
    // Runs after a returned buffer was recorded, as a host that reacts to it would; it reads the
    // data through BufferPool::LastReturned.
    std::function<void(uint8_t* buffer, uint32_t count)> onReturn;

  private:
    struct Object {
        const HostStreamServiceTable* table;
        StreamService* owner;
    };
    static int32_t HOST_CALL GetVersion(HostStreamService* self, int32_t* first, int32_t* second);
    static int32_t HOST_CALL ReturnBuffer(HostStreamService* self, int32_t zero, void* buffer,
                                          uint32_t count);
    static int32_t HOST_CALL GetSampleRate(HostStreamService* self, int32_t* selector);
    static StreamService& Owner(HostStreamService* self);

    Object object_;
    Transcript& transcript_;
    BufferPool& buffers_;
};

// How the script service answers GetCallback for one name.
struct CallbackAnswer {
    enum Kind { kDefined, kUndefined, kZeroWithoutHandle, kRefused };
    CallbackAnswer(Kind kind = kDefined, std::string reason = "", bool unterminated = false)
        : kind(kind), reason(std::move(reason)), unterminated(unterminated) {}
    Kind kind;
    std::string reason;  // written into the error text on kRefused
    bool unterminated;   // fill all of the error text, without a terminator
};

class ScriptService {
  public:
    explicit ScriptService(Transcript& transcript);
    ScriptService(const ScriptService&) = delete;
    ScriptService& operator=(const ScriptService&) = delete;
    HostScriptService* View() { return reinterpret_cast<HostScriptService*>(&object_); }

    // Names not set here are defined by the script.
    std::map<std::string, CallbackAnswer> answers;
    // Notifications that reached a callback after it had been released, and those whose length
    // word was not their text's length with its terminator.
    int callsAfterRelease = 0;
    int wrongLengthWords = 0;
    // Characters of every message line the module wrote, recorded or not.
    uint64_t messageCharacters = 0;

    // Forgets the callbacks handed out and the counts, for a host that starts another session;
    // the module must hold none of them any more.
    void ForgetCallbacks();

  private:
    struct Object {
        const HostScriptServiceTable* table;
        ScriptService* owner;
    };
    struct Callback {
        const HostCallbackTable* table;
        ScriptService* owner;
        std::string name;
        bool released;
        CallKind kind;  // of its calls: a state or an error, or a misuse for any other name
    };
    static int32_t HOST_CALL Unused(HostScriptService* self);
    static int32_t HOST_CALL GetCallback(HostScriptService* self, HostCallback** handle,
                                         const char* name, int32_t parameterCount,
                                         const char* parameterTypes, const char* arrayFlags,
                                         char* errorText, int32_t errorTextSize);
    static int32_t HOST_CALL ReleaseCallback(HostScriptService* self, HostCallback* handle);
    static int32_t HOST_CALL WriteMessage(HostScriptService* self, int32_t severity,
                                          const char* text);
    static int32_t HOST_CALL CallbackUnused(HostCallback* self);
    static int32_t HOST_CALL CallbackCall(HostCallback* self, const void* argumentBlock);
    static ScriptService& Owner(HostScriptService* self);

    Object object_;
    Transcript& transcript_;
    std::deque<Callback> callbacks_;  // addresses stay put as handles are added
};

}  // namespace host
