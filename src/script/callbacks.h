// Binding the two script functions the module calls back. The notifications sent through them
// are operations of the state object, implemented beside the binding in callbacks.cpp.
#pragma once

#include <cstdint>

#include "frame/host_interfaces.h"

namespace sonaq {

// The block handed to a callback's Call: valid only while Call runs.
struct CallbackArguments {
    uint32_t textLength;  // terminating zero included
    const char* text;
    int32_t code;
};
static_assert(sizeof(CallbackArguments) == 12, "three 32-bit words");

// Looks up every callback of the table; a callback the script does not define stays unset.
void RegisterCallbacks(ScriptHost* host);
// Gives every held handle back to `host`; nothing without a host.
void ReleaseCallbacks(ScriptHost* host);

}  // namespace sonaq
