// Files the session fuzzer serves from memory through the module's file input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Serves `bytes` to the module as the file at `path` (in the form the module opens it).
void ServeFromMemory(const std::string& path, std::vector<uint8_t> bytes);
