// Turns the module's calls into the readable lines a user sees.
#pragma once

#include <string>

namespace tool {

// A notification or message line as shown to a user; empty for other calls.
std::string DescribeCall(const std::string& call);

// True for names the module takes as WAV files.
bool IsWavName(const std::string& name);

}  // namespace tool
