#include "script/callbacks.h"

#include <cstring>

#include "base/text_field.h"
#include "frame/module_name.h"
#include "frame/vfromfile.h"

namespace sonaq {
namespace {

struct CallbackRow {
    const char* name;
    CallbackHandle** slot;  // null ends the table
    int32_t parameterCount;
    char parameterTypes[10];
    char arrayFlags[10];
};

CallbackHandle* stateCallback = nullptr;
CallbackHandle* errorCallback = nullptr;

// Both take a 32-bit code followed by a character array holding a file name. Neither is needed:
// a script that defines neither still plays its files, unnotified.
const CallbackRow callbackTable[] = {
    {"OnSonaqState", &stateCallback, 2, "LC", {0, 1}},
    {"OnSonaqError", &errorCallback, 2, "LC", {0, 1}},
    {nullptr, nullptr, 0, "", {}},
};

constexpr size_t kHostErrorTextSize = 200;
constexpr size_t kBindingLineSize = 400;
constexpr int32_t kAnswerNotAvailable = 10;

CallbackHandle* LookupCallback(ScriptHost* host, const CallbackRow& row) {
    if (host == nullptr) return nullptr;
    CallbackHandle* handle = nullptr;
    char errorText[kHostErrorTextSize] = "";
    int32_t answer = host->GetCallback(&handle, row.name, row.parameterCount, row.parameterTypes,
                                       row.arrayFlags, errorText, sizeof errorText);
    if (answer == 0 && handle != nullptr) return handle;

    // Binding lines bypass the verbosity threshold: the host's reason is always worth a line.
    if (answer == kAnswerNotAvailable) {
        // The host may fill its reason up to the last byte without a terminator.
        char line[kBindingLineSize];
        int reasonLength = static_cast<int>(BoundedLength(errorText, sizeof errorText));
        FormatText(line, sizeof line, "%s: %.*s", ModuleName(), reasonLength, errorText);
        host->WriteMessage(kSeverityError, line);
    }
    return nullptr;
}

void Notify(CallbackHandle* handle, int32_t code, const char* text) {
    if (handle == nullptr) return;
    CallbackArguments arguments{static_cast<uint32_t>(std::strlen(text) + 1), text, code};
    handle->Call(&arguments);
}

}  // namespace

void RegisterCallbacks(ScriptHost* host) {
    for (const CallbackRow* row = callbackTable; row->slot != nullptr; ++row) {
        *row->slot = LookupCallback(host, *row);
    }
}

void ReleaseCallbacks(ScriptHost* host) {
    if (host == nullptr) return;
    for (const CallbackRow* row = callbackTable; row->slot != nullptr; ++row) {
        if (*row->slot == nullptr) continue;
        host->ReleaseCallback(*row->slot);
        *row->slot = nullptr;
    }
}

void VFromFile::NotifyState(int32_t code, const char* text) {
    Notify(stateCallback, code, text);
}

void VFromFile::NotifyError(int32_t code, const char* text) {
    Notify(errorCallback, code, text);
}

int32_t SONAQ_CALL VFromFile::ReleaseCallbacks() {
    sonaq::ReleaseCallbacks(scriptHost);
    return 0;
}

}  // namespace sonaq
