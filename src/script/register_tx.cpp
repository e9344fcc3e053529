// Binding of the host's script service.
#include "frame/exports.h"
#include "frame/vfromfile.h"
#include "script/callbacks.h"

extern "C" int32_t SONAQ_CALL RegisterTXDLL(sonaq::ScriptHost* host) {
    sonaq::VFromFile& instance = sonaq::Instance();
    instance.scriptHost = host;
    sonaq::RegisterCallbacks(host);
    return 0;
}
