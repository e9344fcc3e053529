/*
 * Builds the single line of text for a recorded call, with the record's kind deciding which fields
 * appear and in what order.
 */
#include "call_record.h"

namespace host {
namespace {

std::string Joined(const std::string& first, const std::string& second) {
    if (second.empty()) return first;
    return first + " " + second;
}

}  // namespace

std::string TranscriptLine(const CallRecord& call) {
    std::string line;
    switch (call.kind) {
        case CallKind::kReturn:
            line.append("ReturnBuffer ").append(std::to_string(call.count));
            // A first argument of zero is left out: count 1024 gives "ReturnBuffer 1024", and with
            // code 5 "ReturnBuffer 1024 first=5".
            if (call.code != 0) line.append(" first=").append(std::to_string(call.code));
            return line;
        case CallKind::kState:
        case CallKind::kError:
            line.append(call.kind == CallKind::kState ? "OnSonaqState " : "OnSonaqError ");
            line.append(std::to_string(call.code));
            if (!call.text.empty()) line.append(" ").append(call.text);
            // The details go on unchanged, so they must bring their own leading space, as " (after
            // release)" does; Joined adds one for other kinds.
            return line.append(call.details);
        case CallKind::kMessage:
            return line.append("WriteMessage ")
                .append(std::to_string(call.code))
                .append(" ")
                .append(call.text);
        case CallKind::kLookup:
            return Joined(line.append("GetCallback ").append(call.text), call.details);
        case CallKind::kRelease:
            return line.append("ReleaseCallback ").append(call.text).append(call.details);
        case CallKind::kVersion:
            return Joined("GetVersion", call.details);
        case CallKind::kSampleRate:
            return Joined("GetSampleRate", call.details);
        case CallKind::kMisuse:
            break;
    }
    // A misuse gets no leading word, so its text must already say what was called.
    return call.text + call.details;
}

}  // namespace host
