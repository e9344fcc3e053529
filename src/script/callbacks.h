// The two script functions the module calls back, and the notifications sent through them.
#pragma once

#include <cstdint>

#include "frame/host_interfaces.h"

namespace sonaq {

// OnSonaqState codes.
constexpr int32_t kStateClosed = 0;
constexpr int32_t kStateOpened = 1;
// OnSonaqError codes.
constexpr int32_t kErrorNoFile = 1;
constexpr int32_t kErrorCannotOpen = 2;
constexpr int32_t kErrorEndOfFile = 5;
constexpr int32_t kErrorEventWithoutFile = 6;

// The block handed to a callback's Call: valid only while Call runs.
struct CallbackArguments {
    uint32_t textLength;  // terminating zero included
    const char* text;
    int32_t code;
};
static_assert(sizeof(CallbackArguments) == 12, "three 32-bit words");

// Looks up every callback of the table; false (after releasing what was taken) when a mandatory
// one is missing.
bool RegisterCallbacks(ScriptHost* host);
// Gives every held handle back to `host`; nothing without a host.
void ReleaseCallbacks(ScriptHost* host);

void NotifyState(int32_t code, const char* text);
void NotifyError(int32_t code, const char* text);

}  // namespace sonaq
