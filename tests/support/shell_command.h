// Runs a reference tool (sox) from a test on the Linux builds; the Windows tests run under an
// emulator that cannot start Linux programs, and skip what needs one.
#pragma once

#include <cstdlib>
#include <string>

inline bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveSox() {
    static const bool have = Shell("sox --version");
    return have;
}
