#include "util/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/utf8.h"

namespace tool {

JsonWriter::JsonWriter() {
    // A report of a file takes a few KiB: written into one block, not grown step by step.
    out_.reserve(4096);
}

void JsonWriter::NewLine() {
    out_ += '\n';
    out_.append(2 * filled_.size(), ' ');
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (filled_.empty()) return;
    if (filled_.back()) out_ += ',';
    filled_.back() = true;
    NewLine();
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    out_ += bracket;
    filled_.push_back(false);
}

void JsonWriter::Close(char bracket) {
    bool filled = filled_.back();
    filled_.pop_back();
    if (filled) NewLine();
    out_ += bracket;
}

void JsonWriter::Key(const char* key) {
    BeforeValue();
    // Keys are the tool's own snake_case words: nothing to escape.
    out_ += '"';
    out_ += key;
    out_ += "\": ";
    afterKey_ = true;
}

void JsonWriter::String(const std::string& text) {
    BeforeValue();
    Quoted(text);
}

void JsonWriter::Quoted(const std::string& text) {
    out_ += '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        // Printable ASCII but the quote and the backslash goes in as a run.
        size_t plain = i;
        while (plain < text.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F &&
               bytes[plain] != '"' && bytes[plain] != '\\') {
            ++plain;
        }
        out_.append(text, i, plain - i);
        i = plain;
        if (i == text.size()) break;
        unsigned char c = bytes[i];
        size_t length = Utf8SequenceLength(bytes + i, text.size() - i);
        if (length == 0) {
            out_ += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        if (length > 1) {
            out_.append(text, i, length);
        } else if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += static_cast<char>(c);
        } else if (c == '\n') {
            out_ += "\\n";
        } else if (c == '\t') {
            out_ += "\\t";
        } else if (c == '\r') {
            out_ += "\\r";
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out_ += escaped;
        } else {
            out_ += static_cast<char>(c);
        }
        i += length;
    }
    out_ += '"';
}

void JsonWriter::Number(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    // The shortest text that reads back as the same double.
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    size_t length = static_cast<size_t>(written.ptr - text);
    out_.append(text, length);
    // A whole double stays a number with a fraction, as it was measured.
    if (std::string(text, length).find_first_of(".e") == std::string::npos) out_ += ".0";
}

void JsonWriter::Integer(int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::Unsigned(uint64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
}

void JsonWriter::StringOrNull(const std::string& text) {
    if (text.empty()) {
        Null();
    } else {
        String(text);
    }
}

std::string JsonWriter::Finish() {
    out_ += '\n';
    return std::move(out_);
}

}  // namespace tool
