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

// A whole number in groups of three digits with a space between them, as "44 100". Every count
// and rate the tool prints is written so, in one style.
std::string Grouped(unsigned long long value);

// A rate as the tool writes it: "48 000 Hz", and "48 000.5 Hz" where it has a fraction (to a
// thousandth).
std::string Hz(double rate);

// `value` with `decimals` places, "+" before a positive value when `sign`; a value that rounds
// to zero is written without a sign, never "-0.000".
std::string Fixed(double value, int decimals, bool sign = false);

}  // namespace tool
