#include "util/text_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace tool {

std::string Printed(const char* format, ...) {
    // Most figures fit a line: written once into it, and measured and written again only when
    // they do not.
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0 && static_cast<size_t>(length) < sizeof line) {
        text.assign(line, static_cast<size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

std::string Hz(double rate) {
    if (!(rate >= 0) || rate >= 1e15) return Printed("%g Hz", rate);
    const double whole = std::floor(rate);
    std::string text = Grouped(static_cast<unsigned long long>(whole));
    std::string fraction = Printed("%.3f", rate - whole);
    if (fraction == "1.000") return Grouped(static_cast<unsigned long long>(whole) + 1) + " Hz";
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (fraction.size() > 2) text += fraction.substr(1);
    return text + " Hz";
}

std::string Fixed(double value, int decimals, bool sign) {
    std::string text = Printed(sign ? "%+.*f" : "%.*f", decimals, value);
    // Negative zero, or a value too small to show: no sign.
    if (text.find_first_of("123456789") == std::string::npos) {
        return Printed("%.*f", decimals, 0.0);
    }
    return text;
}

std::string Counted(unsigned long long count, const char* noun) {
    const std::string word = noun;
    // "glitches", "patches": a noun that ends in a hiss takes "es".
    const bool hiss = word.size() >= 2 && (word.compare(word.size() - 2, 2, "ch") == 0 ||
                                           word.compare(word.size() - 2, 2, "sh") == 0 ||
                                           word.back() == 's' || word.back() == 'x');
    return Grouped(count) + " " + word + (count == 1 ? "" : hiss ? "es" : "s");
}

std::string Grouped(unsigned long long value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, " ");
    return digits;
}

}  // namespace tool
