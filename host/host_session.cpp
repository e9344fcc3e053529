#include "host_session.h"

namespace host {

bool HostSession::Load(const std::string& modulePath) {
    return module.Load(modulePath);
}

QrvSource* HostSession::BindStream() {
    source = module.RegisterQrv()(stream.View());
    return source;
}

int32_t HostSession::BindScript() {
    return module.RegisterTx()(script.View());
}

int32_t HostSession::BindScriptWithoutHost() {
    return module.RegisterTx()(nullptr);
}

void HostSession::CallText(const char* function, const char* text) {
    module.TextFunction(function)(text);
}

void HostSession::CallNumber(const char* function, int32_t value) {
    module.NumberFunction(function)(value);
}

int32_t HostSession::Submit(uint32_t length) {
    uint8_t* buffer = buffers.Submit(length);
    return source->table->SubmitBuffer(source, buffer, length, 0, 0, 0, 0);
}

int32_t HostSession::Resubmit(uint8_t* buffer, uint32_t length) {
    buffers.Resubmit(buffer);
    return source->table->SubmitBuffer(source, buffer, length, 0, 0, 0, 0);
}

}  // namespace host
