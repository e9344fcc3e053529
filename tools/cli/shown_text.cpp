/*
 * Stands between a stream and its former buffer and turns control bytes into visible text. Runs of
 * characters arrive in xsputn, and single ones get there through overflow, since no put area is
 * set. The stream must outlive this object, whose destructor flushes and then puts the former
 * buffer back.
 */
#include "cli/shown_text.h"

#include <cstdio>

namespace tool {
namespace {

bool Shown(unsigned char c) {
    // Bytes from 0x80 up pass, which keeps UTF-8 text whole.
    return c >= 0x20 ? c != 0x7F : c == '\n' || c == '\t' || c == '\r';
}

}  // namespace

ShownText::ShownText(std::ostream& stream) : stream_(stream), inner_(stream.rdbuf(this)) {}

ShownText::~ShownText() {
    inner_->pubsync();
    stream_.rdbuf(inner_);
}

ShownText::int_type ShownText::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ShownText::xsputn(const char* text, std::streamsize count) {
    std::streamsize from = 0;
    for (std::streamsize i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (Shown(c)) continue;
        if (inner_->sputn(text + from, i - from) != i - from) return from;
        char escaped[5];
        // ESC becomes the four characters \x1b; the fifth byte of `escaped` holds the terminating
        // NUL.
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        if (inner_->sputn(escaped, 4) != 4) return i;
        from = i + 1;
    }
    if (inner_->sputn(text + from, count - from) != count - from) return from;
    return count;
}

int ShownText::sync() {
    return inner_->pubsync();
}

}  // namespace tool
