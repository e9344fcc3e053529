// One host application with the module loaded: its services bound, its script functions and the
// module's stream source at hand, every call the module makes recorded in order.
#pragma once

#include <string>

#include "buffer_pool.h"
#include "host_objects.h"
#include "module_loader.h"

namespace host {

class HostSession {
  public:
    HostSession() : stream(transcript, buffers), script(transcript) {}

    // Loads the module; false with the reason in LoadError().
    bool Load(const std::string& modulePath = DefaultModulePath());
    const std::string& LoadError() const { return module.Error(); }

    // Forgets the buffers, callbacks and calls of what ran before, keeping the memory for them,
    // so a host that runs session after session on the loaded module, as the session fuzzer
    // does, allocates next to nothing for each. The module keeps its own state.
    void StartAfresh();

    // Binds the streaming service; answers the module's stream source.
    QrvSource* BindStream();
    int32_t BindScript();
    int32_t BindScriptWithoutHost();

    // Script functions, found by their exported names once, at Load.
    void SetFile(const std::string& name) { exports_.setFile(name.c_str()); }
    void SetNextFile(const std::string& name) { exports_.setNextFile(name.c_str()); }
    void SetDefaultPath(const std::string& path) { exports_.setDefaultPath(path.c_str()); }
    void SetRepeat(int32_t mode) { exports_.setRepeat(mode); }
    void SetVerbose(int32_t level) { exports_.setVerbose(level); }
    void SetSampleFreq(int32_t selector) { exports_.setSampleFreq(selector); }
    // Any script function by name, looked up at the call.
    void CallText(const char* function, const char* text);
    void CallNumber(const char* function, int32_t value);

    // Stream source operations; BindStream must have run.
    int32_t Open(uint32_t bandwidth) { return source->table->Open(source, bandwidth, 0, 0, 0, 0); }
    // Hands in a new buffer of `length` bytes.
    int32_t Submit(uint32_t length);
    // Hands a buffer that came back in again.
    int32_t Resubmit(uint8_t* buffer, uint32_t length);
    int32_t Close() { return source->table->Close(source); }
    int32_t Event(int32_t code) { return source->table->OnEvent(source, code); }
    int32_t Release() { return source->table->ReleaseCallbacks(source); }

    LoadedModule module;
    Transcript transcript;
    BufferPool buffers;
    StreamService stream;
    ScriptService script;
    QrvSource* source = nullptr;

  private:
    struct Exports {
        RegisterQrvFunction registerQrv = nullptr;
        RegisterTxFunction registerTx = nullptr;
        TextScriptFunction setFile = nullptr;
        TextScriptFunction setNextFile = nullptr;
        TextScriptFunction setDefaultPath = nullptr;
        NumberScriptFunction setRepeat = nullptr;
        NumberScriptFunction setVerbose = nullptr;
        NumberScriptFunction setSampleFreq = nullptr;
    };
    Exports exports_;
};

}  // namespace host
