// printf-style formatting into a std::string, for figures written to an output stream.
#pragma once

#include <cstdio>
#include <string>

// mingw's own runtime formats as C99 does; the attribute must say which formats it checks.
#if defined(__MINGW_PRINTF_FORMAT)
#define TOOL_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define TOOL_PRINTF_FORMAT printf
#endif

namespace tool {

std::string Printed(const char* format, ...) __attribute__((format(TOOL_PRINTF_FORMAT, 1, 2)));

// "1 channel", "2 channels": a count and its noun, plural where it is not one.
std::string Counted(unsigned long long count, const char* noun);

// A whole number in groups of three digits with a space between them, as "44 100".
std::string Grouped(unsigned long long value);

}  // namespace tool
