/*
 * Builds the line of text shown or stored for one of the module's calls, and converts a call's
 * text to UTF-8; neither function changes the record it is given.
 */
#include "module/call_words.h"

#include "notification_codes.h"
#include "util/native_path.h"

namespace tool {

std::string DescribeCall(const host::CallRecord& call) {
    using host::CallKind;
    if (call.kind == CallKind::kMessage) {
        if (call.code == host::kSeverityWarning) return "warning  " + call.text;
        if (call.code == host::kSeverityError) return "error    " + call.text;
        return "";
    }
    if (!call.IsNotification()) return "";
    // The kind picks both the first word and the table of meanings: state 1 with the text "a.wav"
    // gives "state 1  (its meaning) a.wav".
    bool state = call.kind == CallKind::kState;
    std::string line = state ? "state " : "error ";
    line.append(std::to_string(call.code))
        .append("  (")
        .append(state ? host::StateMeaning(call.code) : host::ErrorMeaning(call.code))
        .append(")");
    if (!call.text.empty()) line.append(" ").append(call.text);
    return line;
}

host::CallRecord InUtf8(const host::CallRecord& call) {
    host::CallRecord converted = call;
    converted.text = ModuleText(call.text);
    return converted;
}

}  // namespace tool
