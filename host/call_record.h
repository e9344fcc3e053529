// One call the module made into the host's objects, as the host saw it. Tools decide from the
// kind and the code; the transcript line made from a record is for people and tests.
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum class CallKind {
    kReturn,      // StreamHost ReturnBuffer: count bytes; code holds the first argument
    kState,       // OnSonaqState: code and file name
    kError,       // OnSonaqError: code and file name
    kMessage,     // ScriptHost WriteMessage: code holds the severity, text the line
    kLookup,      // ScriptHost GetCallback: text holds the name, count the parameter count
    kRelease,     // ScriptHost ReleaseCallback: text holds the callback's name
    kVersion,     // StreamHost GetVersion
    kSampleRate,  // StreamHost GetSampleRate
    kMisuse,      // a placeholder slot the module should never call: text says which
};

struct CallRecord {
    CallKind kind = CallKind::kMisuse;
    int32_t code = 0;
    uint32_t count = 0;
    std::string text;
    // The call's further arguments and anything the host found wrong with them, as the
    // transcript shows them after the text.
    std::string details;

    bool IsState(int32_t stateCode) const { return kind == CallKind::kState && code == stateCode; }
    bool IsError(int32_t errorCode) const { return kind == CallKind::kError && code == errorCode; }
    bool IsNotification() const { return kind == CallKind::kState || kind == CallKind::kError; }
};

// Severities of message lines.
constexpr int32_t kSeverityWarning = 2;
constexpr int32_t kSeverityError = 3;

// The transcript line: "ReturnBuffer 1024", "OnSonaqState 1 a.wav", "WriteMessage 3 ...".
std::string TranscriptLine(const CallRecord& call);

}  // namespace host
