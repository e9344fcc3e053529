// Fixed-size, always terminated text fields and the bounded helpers that fill them. Every copy
// into a field goes through these, so a text that does not fit is refused (or, for message lines,
// cut) but never written past the field nor left unterminated.
#pragma once

#include <cstddef>
#include <string_view>

namespace sonaq {

constexpr size_t kTextFieldSize = 260;  // at most 259 characters
using TextField = char[kTextFieldSize];

// Length of `text`, scanning at most `capacity` bytes; `capacity` when no terminator lies within.
size_t BoundedLength(const char* text, size_t capacity);

// Copies `source` into `destination` when it fits with its terminator; otherwise leaves
// `destination` empty and answers false. A null source counts as empty.
bool CopyText(char* destination, size_t capacity, const char* source);
bool CopyText(char* destination, size_t capacity, std::string_view source);

template <size_t N>
bool CopyText(char (&destination)[N], const char* source) {
    return CopyText(destination, N, source);
}
template <size_t N>
bool CopyText(char (&destination)[N], std::string_view source) {
    return CopyText(destination, N, source);
}

// printf-style formatting that always terminates; a line that does not fit is cut.
void FormatText(char* destination, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Joins parts into a field; answers false, leaving the field empty, when the whole does not fit.
class TextBuilder {
  public:
    TextBuilder(char* destination, size_t capacity);
    TextBuilder& Append(std::string_view part);
    // Terminates the text; false when any part did not fit.
    bool Finish();

  private:
    char* destination_;
    size_t capacity_;
    size_t length_ = 0;
    bool overflowed_ = false;
};

}  // namespace sonaq
