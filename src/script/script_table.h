// The table through which the host's script runtime finds the module's script functions.
#pragma once

#include <cstdint>

namespace sonaq {

constexpr int kMaxScriptParameters = 10;

#pragma pack(push, 1)
struct ScriptFunctionRow {
    char name[50];
    const void* function;  // the version row holds the number 1 here
    const char* group;
    const char* description;
    int32_t parameterCount;  // the version row holds 0xABCD here
    char parameterTypes[kMaxScriptParameters];
    char arrayFlags[kMaxScriptParameters];
    const char* parameterNames[kMaxScriptParameters];
};
#pragma pack(pop)
static_assert(sizeof(ScriptFunctionRow) == 126, "rows are read by the host byte for byte");

}  // namespace sonaq
