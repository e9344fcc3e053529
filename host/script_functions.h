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

// The selector SonaqSetSampleFreq and the streaming service's GetSampleRate speak in: 1 is
// 48 000 Hz, and every other value, 48000 included, 44 100 Hz.
constexpr int32_t kSelector48k = 1;
constexpr int32_t kSelector44k = 0;
inline int32_t RateSelector(long rate) {
    return rate == 48000 ? kSelector48k : kSelector44k;
}

}  // namespace host
