// What became of each file `fix` was given, and the JSON document --json prints of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace tool {

// What became of one file, for --json.
struct FixRecord {
    std::string in;
    std::string out;
    int status = kExitOk;
    std::string reason;  // why it failed; empty when it did not
    bool written = false;
    bool accepted = false;
    const char* verdict = nullptr;  // of OUT, once it was judged
    uint64_t frames = 0;
    long rate = 0;
    uint32_t channels = 0;
    uint64_t clipped = 0;
};

// Each file's outcome and the batch's summary, for a batch to read.
std::string FixJson(const std::vector<FixRecord>& records, const std::string& dir);

}  // namespace tool
