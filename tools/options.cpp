/*
 * Reads options by searching the word list once per question and marking in used_ each word that
 * was consumed. Positional therefore has to come last: whatever is still unmarked then is an
 * operand or an unknown option. Problems do not stop the reading; the first one stays in error_
 * for the caller to check.
 */
#include "options.h"

#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "module_loader.h"

namespace tool {

std::string Options::Value(const std::string& name, const std::string& fallback) {
    std::string value = fallback;
    for (size_t i = 0; i < arguments_.size(); ++i) {
        if (used_[i] || arguments_[i] != name) continue;
        used_[i] = true;
        if (i + 1 >= arguments_.size()) {
            if (error_.empty()) error_ = name + " needs a value";
            continue;
        }
        // The value is marked along with its option, so "--dir -x" gives "-x" and Positional does
        // not take it for an unknown option.
        used_[i + 1] = true;
        value = arguments_[++i];
    }
    return value;
}

long Options::Number(const std::string& name, long fallback, long low, long high) {
    std::string text = Value(name);
    // An empty value counts as not given and raises no error.
    if (text.empty()) return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high) {
        if (error_.empty()) {
            error_ = name + " takes a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'";
        }
        return fallback;
    }
    return value;
}

double Options::Decimal(const std::string& name, double fallback) {
    std::string text = Value(name);
    if (text.empty()) return fallback;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Written as !(value > 0) so that NaN, which strtod accepts, is refused too.
    if (*end != '\0' || !(value > 0)) {
        if (error_.empty()) error_ = name + " takes a positive number, not '" + text + "'";
        return fallback;
    }
    return value;
}

bool Options::Flag(const std::string& name) {
    bool given = false;
    for (size_t i = 0; i < arguments_.size(); ++i) {
        // Marks every repeat, so a flag given twice is not reported as unknown.
        if (!used_[i] && arguments_[i] == name) given = used_[i] = true;
    }
    return given;
}

std::vector<std::string> Options::Positional() {
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments_.size(); ++i) {
        if (used_[i]) continue;
        const std::string& word = arguments_[i];
        // A lone "-" is an operand.
        if (word.size() > 1 && word[0] == '-') {
            if (error_.empty()) error_ = "unknown option " + word;
            continue;
        }
        positional.push_back(word);
    }
    return positional;
}

std::string ModulePathOption(const std::string& given) {
    return given.empty() ? host::DefaultModulePath() : given;
}

int UsageError(const std::string& problem) {
    std::cerr << "sonaq-host: " << problem << "\n"
              << "Try 'sonaq-host --help'.\n";
    return kExitUsage;
}

}  // namespace tool
