// Turns the module's calls into the readable lines a user sees.
#pragma once

#include <string>

#include "call_record.h"

namespace tool {

// A notification or message line as shown to a user; empty for other calls.
std::string DescribeCall(const host::CallRecord& call);

}  // namespace tool
