// Objects the host application hands to the module. Each is an abstract class with no data and no
// virtual destructor, so its table holds exactly these operations in this order; placeholder slots
// keep the positions of operations the module never calls.
#pragma once

#include "base/boundary.h"

namespace sonaq {

// Severities of message lines.
constexpr int32_t kSeverityWarning = 2;
constexpr int32_t kSeverityError = 3;

// Handed to RegisterQRVDLL by the host's streaming service.
class StreamHost {
  public:
    // Fills both numbers and answers 0 on success.
    virtual int32_t SONAQ_CALL GetVersion(int32_t* first, int32_t* second) = 0;
    // Takes back a buffer handed in by SubmitBuffer; `zero` is always 0. Answer ignored.
    virtual int32_t SONAQ_CALL ReturnBuffer(int32_t zero, void* buffer, uint32_t count) = 0;
    // Selector 0 = 44 100 Hz, 1 = 48 000 Hz; taken only on answer 0.
    virtual int32_t SONAQ_CALL GetSampleRate(int32_t* selector) = 0;
};

// A script function the host found for the module; only Call is used.
class CallbackHandle {
  public:
    virtual int32_t SONAQ_CALL Reserved1() = 0;
    virtual int32_t SONAQ_CALL Reserved2() = 0;
    virtual int32_t SONAQ_CALL Reserved3() = 0;
    virtual int32_t SONAQ_CALL Reserved4() = 0;
    // Runs the script function with the argument block; the block lives only during the call.
    virtual int32_t SONAQ_CALL Call(const void* arguments) = 0;
};

// Handed to RegisterTXDLL by the host's script service.
class ScriptHost {
  public:
    virtual int32_t SONAQ_CALL Reserved1() = 0;
    // Answers 0 and a handle when the script defines the function; on answer 10 a reason stands
    // in errorText, which may be left unterminated within its errorTextSize bytes.
    virtual int32_t SONAQ_CALL GetCallback(CallbackHandle** handle, const char* name,
                                           int32_t parameterCount, const char* parameterTypes,
                                           const char* arrayFlags, char* errorText,
                                           int32_t errorTextSize) = 0;
    virtual int32_t SONAQ_CALL ReleaseCallback(CallbackHandle* handle) = 0;
    // Writes one line to the host's message output; severity 2 warning, 3 error.
    virtual int32_t SONAQ_CALL WriteMessage(int32_t severity, const char* text) = 0;
};

}  // namespace sonaq
