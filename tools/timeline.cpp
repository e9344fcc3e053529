/*
 * Words a recorded call for display: messages get a severity prefix, notifications their code and
 * its meaning, and the rest an empty string that callers can skip.
 */
#include "timeline.h"

namespace tool {
namespace {

// Codes mean different things by kind: 1 is "opened" for a state but "no file to stream"
// otherwise. An unlisted code gives an empty meaning.
const char* Meaning(const host::CallRecord& call) {
    if (call.kind == host::CallKind::kState) return call.code == 1 ? "opened" : "closed";
    switch (call.code) {
        case 1:
            return "no file to stream";
        case 2:
            return "cannot open or rejected";
        case 5:
            return "end of file";
        case 6:
            return "stream event without a file";
    }
    return "";
}

}  // namespace

std::string DescribeCall(const host::CallRecord& call) {
    using host::CallKind;
    if (call.kind == CallKind::kMessage) {
        if (call.code == host::kSeverityWarning) return "warning  " + call.text;
        if (call.code == host::kSeverityError) return "error    " + call.text;
        return "";
    }
    if (!call.IsNotification()) return "";
    // State code 1 with text a.wav becomes "state 1  (opened) a.wav".
    std::string line = call.kind == CallKind::kState ? "state " : "error ";
    line.append(std::to_string(call.code)).append("  (").append(Meaning(call)).append(")");
    if (!call.text.empty()) line.append(" ").append(call.text);
    return line;
}

}  // namespace tool
