/*
 * Connects the host's objects to a loaded module. Load fetches the entry points, the Bind methods
 * pass the services in, and BindStream keeps the source that the stream operations go through.
 */
#include "host_session.h"

#include "script_functions.h"

namespace host {

bool HostSession::Load(const std::string& modulePath) {
    // Cleared first, so a failed load leaves no pointers from an earlier module.
    exports_ = Exports();
    if (!module.Load(modulePath)) return false;
    exports_.registerQrv = module.RegisterQrv();
    exports_.registerTx = module.RegisterTx();
    exports_.setFile = module.TextFunction(kSetFile);
    exports_.setNextFile = module.TextFunction(kSetNextFile);
    exports_.setDefaultPath = module.TextFunction(kSetDefaultPath);
    exports_.setRepeat = module.NumberFunction(kSetRepeat);
    exports_.setVerbose = module.NumberFunction(kSetVerbose);
    exports_.setSampleFreq = module.NumberFunction(kSetSampleFreq);
    return true;
}

void HostSession::StartAfresh() {
    buffers.Clear();
    script.ForgetCallbacks();
    // Drops the hook of the previous run; the services' configured answers and the transcript's
    // observer stay.
    stream.onReturn = nullptr;
    transcript.Clear();
}

QrvSource* HostSession::BindStream() {
    source = exports_.registerQrv(stream.View());
    return source;
}

int32_t HostSession::BindScript() {
    return exports_.registerTx(script.View());
}

int32_t HostSession::BindScriptWithoutHost() {
    return exports_.registerTx(nullptr);
}

void HostSession::CallText(const char* function, const char* text) {
    // Looks the name up at every call, unlike the setters that use the pointers kept by Load.
    module.TextFunction(function)(text);
}

void HostSession::CallNumber(const char* function, int32_t value) {
    module.NumberFunction(function)(value);
}

int32_t HostSession::Submit(uint32_t length) {
    // The pool must count the buffer as handed in before the module gets it, since a hand-back is
    // checked against that.
    uint8_t* buffer = buffers.Submit(length);
    return source->table->SubmitBuffer(source, buffer, length, 0, 0, 0, 0);
}

int32_t HostSession::Resubmit(uint8_t* buffer, uint32_t length) {
    buffers.Resubmit(buffer);
    return source->table->SubmitBuffer(source, buffer, length, 0, 0, 0, 0);
}

}  // namespace host
