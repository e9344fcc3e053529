// Turns the module's calls into the readable lines a user sees.
#pragma once

#include <string>

#include "call_record.h"

namespace tool {

// A notification or message line as shown to a user; empty for other calls.
std::string DescribeCall(const host::CallRecord& call);

// The call with its text in UTF-8, as the tool holds names: the module writes the names it was
// handed in the system's code page.
host::CallRecord InUtf8(const host::CallRecord& call);

}  // namespace tool
