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

    // Binds the streaming service; answers the module's stream source.
    QrvSource* BindStream();
    int32_t BindScript();
    int32_t BindScriptWithoutHost();

    // Script functions, called through their exported names.
    void SetFile(const std::string& name) { CallText("SonaqSetFile", name.c_str()); }
    void SetNextFile(const std::string& name) { CallText("SonaqSetNextFile", name.c_str()); }
    void SetDefaultPath(const std::string& path) { CallText("SonaqSetDefaultPath", path.c_str()); }
    void SetRepeat(int32_t mode) { CallNumber("SonaqSetRepeat", mode); }
    void SetVerbose(int32_t level) { CallNumber("SonaqSetVerbose", level); }
    void SetSampleFreq(int32_t selector) { CallNumber("SonaqSetSampleFreq", selector); }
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
};

}  // namespace host
