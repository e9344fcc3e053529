// Asks the real module whether it takes a file: a fresh module is loaded, bound, opened with the
// stream's bandwidth and rate, given the file and closed again.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "call_record.h"
#include "command_line.h"

namespace tool {

struct ModuleAnswer {
    bool accepted = false;
    // Notifications and message lines, but for the state 0 of the closing.
    std::vector<host::CallRecord> calls;
};

// False, with the reason on `err`, when the module cannot be loaded.
bool AskModule(const ParsedArguments& arguments, const std::string& file, long bandwidth, long rate,
               std::ostream& err, ModuleAnswer& answer);

}  // namespace tool
