// Everything the module exports, under plain names; sonaq.def lists the same names for Windows.
#pragma once

#include "frame/host_interfaces.h"
#include "frame/iqrv_api.h"

namespace sonaq {
struct ScriptFunctionRow;
}

extern "C" {

// Binds the host's streaming service and answers the module's stream source.
SONAQ_EXPORT sonaq::IQrvApi* SONAQ_CALL RegisterQRVDLL(sonaq::StreamHost* host);
// Binds the host's script service and looks up the script callbacks; 0 on success, 2 on failure.
SONAQ_EXPORT int32_t SONAQ_CALL RegisterTXDLL(sonaq::ScriptHost* host);

// Address of the first row of the script-function table.
SONAQ_EXPORT extern const sonaq::ScriptFunctionRow* toblDllTableAsync;

SONAQ_EXPORT void SONAQ_CALL SonaqSetFile(const char* name);
SONAQ_EXPORT void SONAQ_CALL SonaqSetNextFile(const char* name);
SONAQ_EXPORT void SONAQ_CALL SonaqSetDefaultPath(const char* path);
SONAQ_EXPORT void SONAQ_CALL SonaqSetRepeat(int32_t mode);
SONAQ_EXPORT void SONAQ_CALL SonaqSetVerbose(int32_t level);
SONAQ_EXPORT void SONAQ_CALL SonaqSetSampleFreq(int32_t selector);
}
