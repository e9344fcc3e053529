// The module's script functions by their exported names: those that take a text and those that
// take a number. The one list the host side keeps of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace host {

constexpr const char* kSetFile = "SonaqSetFile";
constexpr const char* kSetNextFile = "SonaqSetNextFile";
constexpr const char* kSetDefaultPath = "SonaqSetDefaultPath";
constexpr const char* kSetRepeat = "SonaqSetRepeat";
constexpr const char* kSetVerbose = "SonaqSetVerbose";
constexpr const char* kSetSampleFreq = "SonaqSetSampleFreq";

constexpr const char* kTextScriptFunctions[] = {kSetFile, kSetNextFile, kSetDefaultPath};
constexpr const char* kNumberScriptFunctions[] = {kSetRepeat, kSetVerbose, kSetSampleFreq};

template <size_t Count>
bool IsListed(const char* name, const char* const (&list)[Count]) {
    for (const char* function : list) {
        if (std::strcmp(name, function) == 0) return true;
    }
    return false;
}

inline bool IsTextScriptFunction(const char* name) {
    return IsListed(name, kTextScriptFunctions);
}
inline bool IsNumberScriptFunction(const char* name) {
    return IsListed(name, kNumberScriptFunctions);
}

}  // namespace host
