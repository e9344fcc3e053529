/*
 * Reads a scenario line by line into steps and refuses the first one that is malformed, before
 * anything is run. ParseScenario splits a line into a verb, its words and the raw rest, and Check
 * holds them against the form each verb takes. Problems travel as text through all the helpers,
 * with an empty string meaning that nothing is wrong; ParseScenario adds the file name and line
 * number in front.
 */
#include "scenario.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace tool {
namespace {

// Base 0 also accepts hexadecimal and octal, so "0x10" is 16 and "010" is 8. The whole word must
// be used up, which rules out "12a". Size is not judged here; Within does that.
bool IsInteger(const std::string& word) {
    if (word.empty()) return false;
    char* end = nullptr;
    std::strtoll(word.c_str(), &end, 0);
    return *end == '\0';
}

const std::set<std::string> kTextFunctions = {"SonaqSetFile", "SonaqSetNextFile",
                                              "SonaqSetDefaultPath"};
const std::set<std::string> kNumberFunctions = {"SonaqSetRepeat", "SonaqSetVerbose",
                                                "SonaqSetSampleFreq"};

// Files and buffers a scenario makes are made in memory; more than this is no test.
constexpr long long kMostBytes = 64 << 20;
constexpr long long kMostBuffers = 1000000;

// What is wrong with a number word that must lie within [low, high]; empty when nothing.
std::string Within(const std::string& word, long long low, long long high) {
    if (!IsInteger(word)) return "'" + word + "' is not a number";
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise condemn a good number.
    errno = 0;
    long long value = std::strtoll(word.c_str(), nullptr, 0);
    if (errno == ERANGE || value < low || value > high) {
        return "'" + word + "' is not from " + std::to_string(low) + " to " + std::to_string(high);
    }
    return "";
}

// Answers what is wrong with a step, or an empty text.
std::string Check(const ScenarioStep& step) {
    const std::vector<std::string>& w = step.words;
    // Checks the words in [from, to), stopping at the end of the list, and answers the first
    // problem.
    auto integers = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < w.size(); ++i) {
            // The range spans signed and unsigned 32-bit values, so both -1 and 0xFFFFFFFF are
            // accepted.
            std::string problem = Within(w[i], INT32_MIN, UINT32_MAX);
            if (!problem.empty()) return problem;
        }
        return std::string();
    };
    if (step.verb == "bind") {
        if (w == std::vector<std::string>{"stream"} || w == std::vector<std::string>{"script"} ||
            w == std::vector<std::string>{"script", "none"}) {
            return "";
        }
        return "bind takes 'stream', 'script' or 'script none'";
    }
    if (step.verb == "open" || step.verb == "event") {
        if (w.size() != 1) return step.verb + " takes one number";
        return integers(0, 1);
    }
    if (step.verb == "submit") {
        if (w.size() != 2) return "submit takes a count and a buffer size in bytes";
        std::string problem = Within(w[0], 0, kMostBuffers);
        // The count is judged first; the buffer size is looked at only when the count is in order.
        return problem.empty() ? Within(w[1], 0, kMostBytes) : problem;
    }
    if (step.verb == "close" || step.verb == "release" || step.verb == "skip") {
        if (!w.empty()) return step.verb + " takes nothing";
        return "";
    }
    if (step.verb == "call") {
        if (w.empty()) return "call needs a script function";
        // What follows a text function is not checked, neither its form nor the number of words.
        if (kTextFunctions.count(w[0])) return "";
        if (kNumberFunctions.count(w[0])) {
            if (w.size() != 2) return w[0] + " takes one number";
            return integers(1, 2);
        }
        return "unknown script function '" + w[0] + "'";
    }
    if (step.verb == "host") {
        if (w.empty()) return "host needs 'version', 'rate' or 'callback'";
        if (w[0] == "version") {
            // The function word counts as well: "version 1 2" is three words, and "version 1 2
            // answer 0" is five.
            if (w.size() != 3 && !(w.size() == 5 && w[3] == "answer")) {
                return "host version takes two numbers and optionally 'answer N'";
            }
            // Words 1 and 2 are the numbers and word 4 is the answer; word 3 is the literal
            // "answer". The joined text is empty only if both checks pass.
            return integers(1, 3) + (w.size() == 5 ? integers(4, 5) : "");
        }
        if (w[0] == "rate") {
            if (w.size() != 2 && !(w.size() == 4 && w[2] == "answer")) {
                return "host rate takes a selector and optionally 'answer N'";
            }
            return integers(1, 2) + (w.size() == 4 ? integers(3, 4) : "");
        }
        if (w[0] == "callback") {
            static const std::set<std::string> kinds = {"defined", "absent", "zero", "refuse"};
            if (w.size() < 3 || !kinds.count(w[2])) {
                return "host callback takes a name and 'defined', 'absent', 'zero' or 'refuse "
                       "REASON'";
            }
            return "";
        }
        return "unknown host answer '" + w[0] + "'";
    }
    if (step.verb == "write") {
        if (w.size() < 3) return "write takes a name, 'raw' or 'wav', and its fields";
        // Files are made in the scenario's own directory and nowhere else.
        if (w[0].find_first_of("/\\:") != std::string::npos || w[0] == "." || w[0] == "..") {
            return "write makes files in the scenario's directory: '" + w[0] +
                   "' is not a plain file name";
        }
        if (w[1] == "raw") {
            if (w.size() != 3) return "write NAME raw takes a byte count";
            return Within(w[2], 0, kMostBytes);
        }
        if (w[1] == "wav") {
            // Each field with the largest value it can hold.
            static const std::map<std::string, long long> fields = {
                {"samples", kMostBytes}, {"channels", UINT16_MAX}, {"rate", UINT32_MAX},
                {"fmt", UINT32_MAX},     {"tag", UINT16_MAX},      {"bits", UINT16_MAX},
                {"trailer", kMostBytes}};
            for (size_t i = 2; i < w.size(); ++i) {
                size_t equals = w[i].find('=');
                // A word without '=' is sent to end() here, so the test below rejects it before
                // its value is cut out. For "rate=48000" the name is "rate" and the value is held
                // against UINT32_MAX.
                auto field = equals == std::string::npos ? fields.end()
                                                         : fields.find(w[i].substr(0, equals));
                if (field == fields.end() || !IsInteger(w[i].substr(equals + 1))) {
                    return "'" + w[i] +
                           "' is not a wav field (samples, channels, rate, fmt, "
                           "tag, bits, trailer = number)";
                }
                std::string problem = Within(w[i].substr(equals + 1), 0, field->second);
                if (!problem.empty()) return field->first + ": " + problem;
            }
            return "";
        }
        return "write makes 'raw' or 'wav' files";
    }
    if (step.verb == "expect") {
        // Looks at the raw rest and not at the words, since the expected line is kept with its own
        // spacing.
        if (step.rest.empty()) return "expect needs the line that should come, or 'nothing'";
        return "";
    }
    return "unknown step '" + step.verb + "'";
}

}  // namespace

// Stops at the first bad step and answers false with the error set. The scenario then holds the
// steps before it, so a caller should use it only on true.
bool ParseScenario(std::istream& in, const std::string& fileName, Scenario& scenario,
                   std::string& error) {
    scenario = Scenario{fileName, {}};
    std::string text;
    // Skipped lines are counted too, so the number in a message is the line's place in the file.
    for (int number = 1; std::getline(in, text); ++number) {
        // getline leaves the carriage return of a CRLF ending, which would otherwise end up in the
        // raw rest.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        // A '#' starts a comment only as the first character after the indent; later in a line it
        // belongs to the step.
        if (start == std::string::npos || text[start] == '#') continue;
        ScenarioStep step;
        step.line = number;
        std::istringstream words(text.substr(start));
        words >> step.verb;
        for (std::string word; words >> word;) step.words.push_back(word);
        // Taken from the original text because splitting loses the spacing: "expect a  b" gives
        // the words "a" and "b" but the rest "a  b".
        size_t restStart = text.find_first_not_of(" \t", start + step.verb.size());
        if (restStart != std::string::npos) step.rest = text.substr(restStart);
        std::string problem = Check(step);
        if (!problem.empty()) {
            error = fileName + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
        scenario.steps.push_back(step);
    }
    return true;
}

}  // namespace tool
