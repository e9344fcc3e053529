// Runs a sonaq-host command in-process on string streams and keeps what it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

struct CommandOutcome {
    int status;
    std::string out;
    std::string err;

    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

inline CommandOutcome RunInProcess(tool::CommandFunction command,
                                   const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    int status = command(arguments, out, err);
    return {status, out.str(), err.str()};
}

// The samples of a plain 16-bit PCM WAV file as fix writes it: everything after its 44-byte
// header.
inline std::vector<int> SamplesOf(const std::vector<uint8_t>& wav) {
    std::vector<int> values;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
        values.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
    }
    return values;
}
