// The host application's own view of the module's binary interface: plain structs of function
// pointers with the object first, as the host application sees them. Written apart from the
// module's headers, so a slot, an argument or a calling convention that differs shows up as a
// failing test rather than being compiled away.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define HOST_CALL __stdcall
#else
#define HOST_CALL
#endif

extern "C" {

// The module's stream source, driven by the host.
struct QrvSource;
struct QrvSourceTable {
    int32_t(HOST_CALL* GetVersion)(QrvSource* self, int32_t* first, int32_t* second);
    int32_t(HOST_CALL* CheckKind)(QrvSource* self, uint32_t kind);
    int32_t(HOST_CALL* ReleaseCallbacks)(QrvSource* self);
    int32_t(HOST_CALL* Open)(QrvSource* self, uint32_t bandwidth, uint32_t, uint32_t, uint32_t,
                             uint32_t);
    int32_t(HOST_CALL* Close)(QrvSource* self);
    int32_t(HOST_CALL* Unnamed6)(QrvSource* self, uint32_t, uint32_t, uint32_t, uint32_t);
    int32_t(HOST_CALL* Unnamed7)(QrvSource* self, uint32_t, uint32_t, uint32_t, uint32_t);
    int32_t(HOST_CALL* SubmitBuffer)(QrvSource* self, void* buffer, uint32_t length, uint32_t,
                                     uint32_t, uint32_t, uint32_t);
    int32_t(HOST_CALL* OnEvent)(QrvSource* self, int32_t code);
};
struct QrvSource {
    const QrvSourceTable* table;
};

// The host's streaming service, handed to RegisterQRVDLL.
struct HostStreamService;
struct HostStreamServiceTable {
    int32_t(HOST_CALL* GetVersion)(HostStreamService* self, int32_t* first, int32_t* second);
    int32_t(HOST_CALL* ReturnBuffer)(HostStreamService* self, int32_t zero, void* buffer,
                                     uint32_t count);
    int32_t(HOST_CALL* GetSampleRate)(HostStreamService* self, int32_t* selector);
};

// A script function handed out by the script service.
struct HostCallback;
struct HostCallbackTable {
    int32_t(HOST_CALL* Unused[4])(HostCallback* self);
    int32_t(HOST_CALL* Call)(HostCallback* self, const void* argumentBlock);
};

// The host's script service, handed to RegisterTXDLL.
struct HostScriptService;
struct HostScriptServiceTable {
    int32_t(HOST_CALL* Unused1)(HostScriptService* self);
    int32_t(HOST_CALL* GetCallback)(HostScriptService* self, HostCallback** handle,
                                    const char* name, int32_t parameterCount,
                                    const char* parameterTypes, const char* arrayFlags,
                                    char* errorText, int32_t errorTextSize);
    int32_t(HOST_CALL* ReleaseCallback)(HostScriptService* self, HostCallback* handle);
    int32_t(HOST_CALL* WriteMessage)(HostScriptService* self, int32_t severity, const char* text);
};

// Exported entries.
typedef QrvSource*(HOST_CALL* RegisterQrvFunction)(HostStreamService* host);
typedef int32_t(HOST_CALL* RegisterTxFunction)(HostScriptService* host);
typedef void(HOST_CALL* TextScriptFunction)(const char* text);
typedef void(HOST_CALL* NumberScriptFunction)(int32_t value);
}

// Script-function table rows as the host reads them: 126 packed bytes, little-endian.
constexpr uint32_t kTableRowSize = 126;
