/*
 * Plays the host's side of the module's calls. Each object handed out begins with a pointer to a
 * table of static functions, followed by a pointer to its C++ owner, so a function gets from the
 * bare handle back to the service's state. A call is written to the shared transcript if someone
 * wants its kind, then answered from the fields set on the service. Callbacks made by GetCallback
 * stay in the script service after their release, so that later calls on them can still be told
 * apart.
 */
#include "host_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {

std::vector<std::string> Transcript::Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> selected;
    for (const std::string& line : lines_) {
        for (const std::string& prefix : prefixes) {
            // A line shorter than the prefix does not match, and an empty prefix matches every
            // line.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                selected.push_back(line);
                // Stops at the first match, so a line that fits two prefixes is selected once.
                break;
            }
        }
    }
    return selected;
}

// ---- streaming service

StreamService::StreamService(Transcript& transcript, BufferPool& buffers)
    : transcript_(transcript), buffers_(buffers) {
    // One constant table serves all instances; what differs between them is the owner stored
    // beside it in object_.
    static const HostStreamServiceTable table = {&GetVersion, &ReturnBuffer, &GetSampleRate};
    object_ = {&table, this};
}

StreamService& StreamService::Owner(HostStreamService* self) {
    // Undoes the cast made in View, so self must be a pointer that View gave out.
    return *reinterpret_cast<Object*>(self)->owner;
}

int32_t HOST_CALL StreamService::GetVersion(HostStreamService* self, int32_t* first,
                                            int32_t* second) {
    StreamService& service = Owner(self);
    if (service.transcript_.Wants(CallKind::kVersion)) {
        // Recorded before the outputs are overwritten, so the line shows the values the module
        // passed in.
        service.transcript_.Add(
            {CallKind::kVersion, 0, 0, "", std::to_string(*first) + " " + std::to_string(*second)});
    }
    *first = service.versionFirst;
    *second = service.versionSecond;
    return service.versionAnswer;
}

int32_t HOST_CALL StreamService::ReturnBuffer(HostStreamService* self, int32_t zero, void* buffer,
                                              uint32_t count) {
    StreamService& service = Owner(self);
    if (service.transcript_.Wants(CallKind::kReturn)) {
        service.transcript_.Add({CallKind::kReturn, zero, count, "", ""});
    }
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // The pool must take the buffer back before onReturn runs, because the hook reads the contents
    // through LastReturned and may hand the same buffer in again.
    service.buffers_.Returned(bytes, count);
    if (service.onReturn) service.onReturn(bytes, count);
    return 0;
}

int32_t HOST_CALL StreamService::GetSampleRate(HostStreamService* self, int32_t* selector) {
    StreamService& service = Owner(self);
    if (service.transcript_.Wants(CallKind::kSampleRate)) {
        service.transcript_.Add({CallKind::kSampleRate, 0, 0, "", std::to_string(*selector)});
    }
    *selector = service.sampleRateSelector;
    return service.sampleRateAnswer;
}

// ---- script service and callbacks

ScriptService::ScriptService(Transcript& transcript) : transcript_(transcript) {
    static const HostScriptServiceTable table = {&Unused, &GetCallback, &ReleaseCallback,
                                                 &WriteMessage};
    object_ = {&table, this};
}

ScriptService& ScriptService::Owner(HostScriptService* self) {
    return *reinterpret_cast<Object*>(self)->owner;
}

void ScriptService::ForgetCallbacks() {
    // Destroys the objects behind every handle given out. The answers set up by name stay in
    // force.
    callbacks_.clear();
    callsAfterRelease = 0;
    wrongLengthWords = 0;
    messageCharacters = 0;
}

int32_t HOST_CALL ScriptService::Unused(HostScriptService* self) {
    // Added without asking Wants first; Add still drops the record when nobody keeps or observes
    // it.
    Owner(self).transcript_.Add({CallKind::kMisuse, 0, 0, "ScriptHost slot 1 called", ""});
    return 0;
}

namespace {

std::string Letters(const char* field, int32_t count) {
    std::string letters;
    // The count bounds the read, not a terminator, and at most ten letters are shown.
    for (int32_t i = 0; i < count && i < 10; ++i) letters += field[i];
    return letters;
}

std::string Flags(const char* field, int32_t count) {
    std::string flags;
    for (int32_t i = 0; i < count && i < 10; ++i) {
        if (i > 0) flags += ",";
        // Written as numbers because the flags are small byte values, not characters: bytes 0 and
        // 1 give "0,1".
        flags += std::to_string(static_cast<int>(field[i]));
    }
    return flags;
}

}  // namespace

int32_t HOST_CALL ScriptService::GetCallback(HostScriptService* self, HostCallback** handle,
                                             const char* name, int32_t parameterCount,
                                             const char* parameterTypes, const char* arrayFlags,
                                             char* errorText, int32_t errorTextSize) {
    ScriptService& service = Owner(self);
    std::string preset;
    // Both outputs are inspected before any answer is written, so the line can tell what the
    // module left in them.
    if (*handle != nullptr) preset.append(" handle-not-preset");
    if (errorText[0] != '\0') preset.append(" text-not-preset");
    if (service.transcript_.Wants(CallKind::kLookup)) {
        service.transcript_.Add(
            {CallKind::kLookup, 0, static_cast<uint32_t>(parameterCount), name,
             std::to_string(parameterCount) + " " + Letters(parameterTypes, parameterCount) + " " +
                 Flags(arrayFlags, parameterCount) + " " + std::to_string(errorTextSize) + preset});
    }
    // The default answer is kDefined, which is what a name missing from the map gets.
    CallbackAnswer answer;
    auto found = service.answers.find(name);
    if (found != service.answers.end()) answer = found->second;
    switch (answer.kind) {
        case CallbackAnswer::kDefined: {
            const static HostCallbackTable table = {
                {&CallbackUnused, &CallbackUnused, &CallbackUnused, &CallbackUnused},
                &CallbackCall};
            CallKind kind = CallKind::kMisuse;
            // The kind is settled once from the exact name, so CallbackCall needs no string
            // comparison for each notification.
            if (std::strcmp(name, "OnSonaqState") == 0) kind = CallKind::kState;
            if (std::strcmp(name, "OnSonaqError") == 0) kind = CallKind::kError;
            // Every lookup adds an entry of its own, even for a name asked for before, so each
            // handle has a separate released mark.
            service.callbacks_.push_back({&table, &service, name, false, kind});
            *handle = reinterpret_cast<HostCallback*>(&service.callbacks_.back());
            return 0;
        }
        case CallbackAnswer::kUndefined:
            return 1;
        // Answers success but leaves the handle as it was, so the module cannot go by the return
        // value alone.
        case CallbackAnswer::kZeroWithoutHandle:
            return 0;
        case CallbackAnswer::kRefused:
            if (answer.unterminated) {
                // Fills the whole field before laying the reason over its start: size 8 and reason
                // "no" give "noxxxxxx", with no terminator. A longer reason is cut at the size.
                std::memset(errorText, 'x', static_cast<size_t>(errorTextSize));
                std::memcpy(errorText, answer.reason.data(),
                            std::min(answer.reason.size(), static_cast<size_t>(errorTextSize)));
            } else {
                // Cuts a long reason to one character less than the size, leaving room for the
                // terminator.
                std::snprintf(errorText, static_cast<size_t>(errorTextSize), "%s",
                              answer.reason.c_str());
            }
            return 10;
    }
    return 1;
}

int32_t HOST_CALL ScriptService::ReleaseCallback(HostScriptService* self, HostCallback* handle) {
    ScriptService& service = Owner(self);
    Callback* callback = reinterpret_cast<Callback*>(handle);
    if (service.transcript_.Wants(CallKind::kRelease)) {
        // The line is made before the mark is set, so a first release reads plain and a second one
        // gets " (twice)".
        service.transcript_.Add(
            {CallKind::kRelease, 0, 0, callback->name, callback->released ? " (twice)" : ""});
    }
    // The entry is marked and not erased, which keeps the handle valid for CallbackCall to notice
    // a late call.
    callback->released = true;
    return 0;
}

int32_t HOST_CALL ScriptService::WriteMessage(HostScriptService* self, int32_t severity,
                                              const char* text) {
    ScriptService& service = Owner(self);
    // The line is measured even when nobody reads it: a text without its terminator is caught
    // here, under AddressSanitizer, whoever listens.
    size_t length = std::strlen(text);
    service.messageCharacters += length;
    if (service.transcript_.Wants(CallKind::kMessage)) {
        service.transcript_.Add({CallKind::kMessage, severity, 0, std::string(text, length), ""});
    }
    return 0;
}

int32_t HOST_CALL ScriptService::CallbackUnused(HostCallback* self) {
    Callback* callback = reinterpret_cast<Callback*>(self);
    callback->owner->transcript_.Add(
        {CallKind::kMisuse, 0, 0, callback->name + " unused slot called", ""});
    return 0;
}

int32_t HOST_CALL ScriptService::CallbackCall(HostCallback* self, const void* argumentBlock) {
    Callback* callback = reinterpret_cast<Callback*>(self);
    ScriptService& service = *callback->owner;
    // Three 32-bit words: text length with its terminator, text address, code.
    uint32_t words[3];
    // Copied out word by word, so the argument block needs no particular alignment.
    std::memcpy(words, argumentBlock, sizeof words);
    // The address travels as a 32-bit word, so the text must lie where 32 bits can reach.
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(words[1]));
    size_t length = std::strlen(text);
    // Both counts are taken before the Wants test, so they hold even in runs that record nothing.
    if (callback->released) ++service.callsAfterRelease;
    // The length word includes the terminator: for "a.wav" it must be 6, while strlen gives 5.
    if (words[0] != length + 1) ++service.wrongLengthWords;
    CallKind kind = callback->kind;
    if (!service.transcript_.Wants(kind)) return 0;

    CallRecord call;
    call.kind = kind;
    call.code = static_cast<int32_t>(words[2]);
    call.text.assign(text, length);
    if (kind == CallKind::kMisuse) {
        // A callback the module has no business calling: recorded with its name and code.
        call.text = callback->name + " " + std::to_string(call.code) + " " + text;
    }
    if (words[0] != length + 1) {
        // Shows the word as received, since the text itself already shows the real length.
        call.details.append(" (length word ").append(std::to_string(words[0])).append(")");
    }
    if (callback->released) call.details.append(" (after release)");
    service.transcript_.Add(call);
    return 0;
}

}  // namespace host
