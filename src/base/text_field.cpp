/*
 * Copies, formats and joins text into caller-owned buffers of known size. The pointer overload of
 * CopyText measures its source with BoundedLength and hands a view to the other overload, which
 * copies it whole or leaves the field empty. TextBuilder adds parts without a terminator, so its
 * destination reads as a string only after Finish.
 */
#include "base/text_field.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace sonaq {

size_t BoundedLength(const char* text, size_t capacity) {
    if (text == nullptr) return 0;
    const void* end = std::memchr(text, '\0', capacity);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : capacity;
}

bool CopyText(char* destination, size_t capacity, std::string_view source) {
    if (capacity == 0) return false;
    if (source.size() >= capacity) {
        destination[0] = '\0';
        return false;
    }
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!source.empty()) std::memcpy(destination, source.data(), source.size());
    destination[source.size()] = '\0';
    return true;
}

// An unterminated source measures as capacity, which the view overload then refuses.
bool CopyText(char* destination, size_t capacity, const char* source) {
    // Looking one byte beyond the capacity is enough to know the text does not fit.
    return CopyText(destination, capacity,
                    std::string_view(source ? source : "", BoundedLength(source, capacity)));
}

void FormatText(char* destination, size_t capacity, const char* format, ...) {
    if (capacity == 0) return;
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(destination, capacity, format, arguments);
    va_end(arguments);
    // Some runtimes leave a cut text unterminated or answer a negative count; terminate anyway.
    if (written < 0) destination[0] = '\0';
    destination[capacity - 1] = '\0';
}

TextBuilder::TextBuilder(char* destination, size_t capacity)
    : destination_(destination), capacity_(capacity) {}

TextBuilder& TextBuilder::Append(std::string_view part) {
    if (overflowed_ || part.empty()) return *this;
    // length_ stays below capacity_, so the subtraction cannot wrap and a byte remains for the
    // terminator: at 250 of 260, nine more characters fit, ten do not.
    if (capacity_ == 0 || part.size() >= capacity_ - length_) {
        overflowed_ = true;
        return *this;
    }
    std::memcpy(destination_ + length_, part.data(), part.size());
    length_ += part.size();
    return *this;
}

bool TextBuilder::Finish() {
    if (capacity_ == 0) return false;
    if (overflowed_) {
        destination_[0] = '\0';
        return false;
    }
    destination_[length_] = '\0';
    return true;
}

}  // namespace sonaq
