// UTF-8 as text must hold it: what the JSON writer passes as it is, and what a shell word can carry
// between plain quotes.
#pragma once

#include <cstddef>

namespace tool {

// The length of the UTF-8 sequence at `at`, `left` bytes long at most, or 0 when the bytes there
// are not one (a stray byte, an overlong form, a surrogate, past U+10FFFF).
size_t Utf8SequenceLength(const unsigned char* at, size_t left);

}  // namespace tool
