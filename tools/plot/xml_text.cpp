/*
 * Walks the text one UTF-8 sequence at a time: Utf8Length measures the sequence at the current
 * byte, and XmlText then replaces, escapes or copies it and steps past it.
 */
#include "plot/xml_text.h"

namespace tool {
namespace {

// Length in bytes of the UTF-8 sequence starting at `text[i]`, 0 when it is none.
size_t Utf8Length(const std::string& text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // 0x80 to 0xC1 are continuation bytes or start an overlong two-byte form, and lead bytes from
    // 0xF5 up would exceed U+10FFFF, so they count as no sequence.
    size_t length = c < 0x80                ? 1
                    : c >= 0xC2 && c < 0xE0 ? 2
                    : c >= 0xE0 && c < 0xF0 ? 3
                    : c >= 0xF0 && c < 0xF5 ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string XmlText(const std::string& text) {
    std::string safe;
    for (size_t i = 0; i < text.size();) {
        size_t length = Utf8Length(text, i);
        char c = text[i];
        // A byte that starts no sequence costs one '?' and one step, so "\xFFa" gives "?a". Tab is
        // kept; a line feed becomes '?'.
        if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
            safe += '?';
            i += length == 0 ? 1 : length;
            continue;
        }
        switch (c) {
            case '&':
                safe += "&amp;";
                break;
            case '<':
                safe += "&lt;";
                break;
            case '>':
                safe += "&gt;";
                break;
            case '"':
                safe += "&quot;";
                break;
            case '\'':
                safe += "&apos;";
                break;
            default:
                safe.append(text, i, length);
        }
        i += length;
    }
    return safe;
}

}  // namespace tool
