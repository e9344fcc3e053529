/*
 * Holds the check and run functions behind each scenario verb, and the table that pairs them.
 * ParseScenario calls a row's check on every step first; RunScenario later calls its run, which
 * reads words by index and converts numbers without testing them again, so whatever a run function
 * relies on must be refused by its check. Steps share the ScenarioContext: the session they act
 * on, and the count of transcript lines already matched, which `expect` and `skip` move forward.
 * Most run functions print a note before calling the session, so that the note stands above the
 * calls it brings about.
 */
#include "module/scenario_verbs.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "fixture_files.h"
#include "script_functions.h"

namespace tool {
namespace {

using Words = std::vector<std::string>;

// Files and buffers a scenario makes are made in memory; more than this is no test.
constexpr long long kMostBytes = 64 << 20;
// Limits the count in `submit`, where every buffer is a separate call with a printed line of its
// own.
constexpr long long kMostBuffers = 1000000;

// Base 0 takes decimal, hex and octal, so "0x10" is 16 and "010" is 8. The whole word must be used
// up: "12a" stops at the "a" and is refused. A number too large for long long still passes here;
// Within catches it.
bool IsInteger(const std::string& word) {
    if (word.empty()) return false;
    char* end = nullptr;
    std::strtoll(word.c_str(), &end, 0);
    return *end == '\0';
}

// Keeps the low 32 bits, so the unsigned 4294967295 comes out as -1, and a caller that casts to
// uint32_t gets 4294967295 back. The word must have passed its check, as nothing is reported here.
int32_t Number(const std::string& word) {
    return static_cast<int32_t>(std::strtoll(word.c_str(), nullptr, 0));
}

// What is wrong with a number word that must lie within [low, high]; empty when nothing.
std::string Within(const std::string& word, long long low, long long high) {
    if (!IsInteger(word)) return "'" + word + "' is not a number";
    errno = 0;
    long long value = std::strtoll(word.c_str(), nullptr, 0);
    // strtoll reports overflow only through errno and leaves it alone on success, so it has to be
    // cleared first or an old ERANGE would refuse a good number.
    if (errno == ERANGE || value < low || value > high) {
        return "'" + word + "' is not from " + std::to_string(low) + " to " + std::to_string(high);
    }
    return "";
}

// What is wrong with the words from `from` to `to` as 32-bit arguments, signed or not.
std::string Integers(const Words& w, size_t from, size_t to) {
    // `to` is exclusive, and missing words are passed over without complaint, so callers check the
    // word count themselves.
    for (size_t i = from; i < to && i < w.size(); ++i) {
        std::string problem = Within(w[i], INT32_MIN, UINT32_MAX);
        if (!problem.empty()) return problem;
    }
    return "";
}

// The text after the first word of the step's rest, with leading blanks taken off.
std::string RestAfter(const std::string& rest, size_t at) {
    // `at` may equal the length of rest, which gives an empty text, but must not go beyond it, or
    // substr throws.
    std::string text = rest.substr(at);
    size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? "" : text.substr(start);
}

// ---- bind stream | script | script none

std::string CheckBind(const ScenarioStep& step) {
    const Words& w = step.words;
    // Whole lists are compared, so an extra word, as in `stream now`, is refused too.
    if (w == Words{"stream"} || w == Words{"script"} || w == Words{"script", "none"}) return "";
    return "bind takes 'stream', 'script' or 'script none'";
}

bool RunBind(ScenarioContext& context, const ScenarioStep& step) {
    host::HostSession& session = context.session;
    if (step.words[0] == "stream") {
        context.Note("RegisterQRVDLL");
        session.BindStream();
    } else if (step.words.size() == 2) {
        // CheckBind lets through just three forms, so two words can only be `script none`.
        context.Note("RegisterTXDLL (no host)");
        context.Note("answered " + std::to_string(session.BindScriptWithoutHost()));
    } else {
        context.Note("RegisterTXDLL");
        context.Note("answered " + std::to_string(session.BindScript()));
    }
    return true;
}

// ---- the stream source: open N, submit COUNT SIZE, event N, close, release

std::string CheckOneNumber(const ScenarioStep& step) {
    if (step.words.size() != 1) return step.verb + " takes one number";
    return Integers(step.words, 0, 1);
}

std::string CheckNothing(const ScenarioStep& step) {
    if (!step.words.empty()) return step.verb + " takes nothing";
    return "";
}

std::string CheckSubmit(const ScenarioStep& step) {
    const Words& w = step.words;
    if (w.size() != 2) return "submit takes a count and a buffer size in bytes";
    std::string problem = Within(w[0], 0, kMostBuffers);
    // The size is looked at only once the count is good, so one problem is reported at a time.
    // Zero is allowed for both.
    return problem.empty() ? Within(w[1], 0, kMostBytes) : problem;
}

// The source's operations need a bound stream.
bool Bound(ScenarioContext& context, const ScenarioStep& step) {
    // Whether a stream is bound depends on earlier steps, which a check, given one step alone,
    // cannot see; it is therefore tested while running. Fail answers false, so the whole
    // expression does too.
    return context.session.source != nullptr || context.Fail(step, "bind stream first");
}

bool RunOpen(ScenarioContext& context, const ScenarioStep& step) {
    if (!Bound(context, step)) return false;
    context.Note("Open " + step.words[0]);
    // The check allows negative words, so `open -1` passes 4294967295.
    context.session.Open(static_cast<uint32_t>(Number(step.words[0])));
    return true;
}

bool RunSubmit(ScenarioContext& context, const ScenarioStep& step) {
    if (!Bound(context, step)) return false;
    // Each buffer gets its own note, so the module's calls appear below the submission that caused
    // them. A count of 0 submits nothing and passes.
    for (int32_t i = 0; i < Number(step.words[0]); ++i) {
        context.Note("SubmitBuffer " + step.words[1]);
        context.session.Submit(static_cast<uint32_t>(Number(step.words[1])));
    }
    return true;
}

bool RunEvent(ScenarioContext& context, const ScenarioStep& step) {
    if (!Bound(context, step)) return false;
    context.Note("OnEvent " + step.words[0]);
    context.session.Event(Number(step.words[0]));
    return true;
}

bool RunClose(ScenarioContext& context, const ScenarioStep& step) {
    if (!Bound(context, step)) return false;
    context.Note("Close");
    context.session.Close();
    return true;
}

bool RunRelease(ScenarioContext& context, const ScenarioStep& step) {
    if (!Bound(context, step)) return false;
    context.Note("ReleaseCallbacks");
    context.session.Release();
    return true;
}

// ---- call FUNCTION ARGUMENT

std::string CheckCall(const ScenarioStep& step) {
    const Words& w = step.words;
    if (w.empty()) return "call needs a script function";
    // A text function may have any text after its name, or none, in which case it is called with
    // an empty string.
    if (host::IsTextScriptFunction(w[0].c_str())) return "";
    if (host::IsNumberScriptFunction(w[0].c_str())) {
        if (w.size() != 2) return w[0] + " takes one number";
        return Integers(w, 1, 2);
    }
    return "unknown script function '" + w[0] + "'";
}

bool RunCall(ScenarioContext& context, const ScenarioStep& step) {
    const Words& w = step.words;
    if (host::IsTextScriptFunction(w[0].c_str())) {
        // The rest of the line after the function's name, $DIR expanded.
        std::string text = RestAfter(step.rest, w[0].size());
        for (size_t at; (at = text.find("$DIR")) != std::string::npos;) {
            // The directory brings its trailing separator, so with "out/" the text `$DIRa.wav`
            // becomes "out/a.wav".
            text.replace(at, 4, context.dir);
        }
        context.Note(w[0] + " " + text);
        context.session.CallText(w[0].c_str(), text.c_str());
    } else {
        context.Note(w[0] + " " + w[1]);
        context.session.CallNumber(w[0].c_str(), Number(w[1]));
    }
    return true;
}

// ---- host version A B [answer N] | rate S [answer N] | callback NAME KIND [REASON]

std::string CheckHost(const ScenarioStep& step) {
    const Words& w = step.words;
    if (w.empty()) return "host needs 'version', 'rate' or 'callback'";
    if (w[0] == "version") {
        if (w.size() != 3 && !(w.size() == 5 && w[3] == "answer")) {
            return "host version takes two numbers and optionally 'answer N'";
        }
        // Joining the two results gives an empty string only when both parts are good. In `host
        // version 1 2 answer 5` the numbers are words 1 and 2, and the answer is word 4.
        return Integers(w, 1, 3) + (w.size() == 5 ? Integers(w, 4, 5) : "");
    }
    if (w[0] == "rate") {
        if (w.size() != 2 && !(w.size() == 4 && w[2] == "answer")) {
            return "host rate takes a selector and optionally 'answer N'";
        }
        return Integers(w, 1, 2) + (w.size() == 4 ? Integers(w, 3, 4) : "");
    }
    if (w[0] == "callback") {
        static const std::set<std::string> kinds = {"defined", "absent", "zero", "refuse"};
        // The count is tested first, so w[2] is read only when it exists. Words after the kind are
        // not checked, as they are free text for the reason.
        if (w.size() < 3 || !kinds.count(w[2])) {
            return "host callback takes a name and 'defined', 'absent', 'zero' or 'refuse "
                   "REASON'";
        }
        return "";
    }
    return "unknown host answer '" + w[0] + "'";
}

bool RunHost(ScenarioContext& context, const ScenarioStep& step) {
    const Words& w = step.words;
    host::HostSession& session = context.session;
    if (w[0] == "version") {
        session.stream.versionFirst = Number(w[1]);
        session.stream.versionSecond = Number(w[2]);
        // Without `answer` the value goes back to 0, so an answer set by an earlier step does not
        // linger.
        session.stream.versionAnswer = w.size() == 5 ? Number(w[4]) : 0;
    } else if (w[0] == "rate") {
        session.stream.sampleRateSelector = Number(w[1]);
        session.stream.sampleRateAnswer = w.size() == 4 ? Number(w[3]) : 0;
    } else {
        using host::CallbackAnswer;
        // CheckHost admits four kinds, so the last branch stands for `defined`.
        CallbackAnswer::Kind kind = w[2] == "absent"   ? CallbackAnswer::kUndefined
                                    : w[2] == "zero"   ? CallbackAnswer::kZeroWithoutHandle
                                    : w[2] == "refuse" ? CallbackAnswer::kRefused
                                                       : CallbackAnswer::kDefined;
        std::string reason = RestAfter(step.rest, step.rest.find(w[2]) + w[2].size());
        session.script.answers[w[1]] = CallbackAnswer(kind, reason);
    }
    return true;
}

// ---- write NAME raw BYTES | write NAME wav FIELD=N...

// Each wav field with the largest value it can hold.
const std::map<std::string, long long>& WavFieldLimits() {
    // One static map returned by reference: CheckWrite compares iterators from separate calls,
    // which is valid only within the same map. The 16-bit limits match the casts in WavFile, so no
    // accepted value is cut short there.
    static const std::map<std::string, long long> fields = {
        {"samples", kMostBytes}, {"channels", UINT16_MAX}, {"rate", UINT32_MAX},
        {"fmt", UINT32_MAX},     {"tag", UINT16_MAX},      {"bits", UINT16_MAX},
        {"trailer", kMostBytes}};
    return fields;
}

// Asking for three words means a wav needs at least one field, as in `write a.wav wav rate=44100`.
std::string CheckWrite(const ScenarioStep& step) {
    const Words& w = step.words;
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
    if (w[1] != "wav") return "write makes 'raw' or 'wav' files";
    for (size_t i = 2; i < w.size(); ++i) {
        size_t equals = w[i].find('=');
        auto field = equals == std::string::npos ? WavFieldLimits().end()
                                                 : WavFieldLimits().find(w[i].substr(0, equals));
        // A word without '=' has already become end(), so its value is not looked at. An empty
        // value, as in `rate=`, fails IsInteger.
        if (field == WavFieldLimits().end() || !IsInteger(w[i].substr(equals + 1))) {
            return "'" + w[i] +
                   "' is not a wav field (samples, channels, rate, fmt, "
                   "tag, bits, trailer = number)";
        }
        // `bits=70000` is answered with "bits: '70000' is not from 0 to 65535".
        std::string problem = Within(w[i].substr(equals + 1), 0, field->second);
        if (!problem.empty()) return field->first + ": " + problem;
    }
    return "";
}

fixtures::Bytes WavFile(const ScenarioStep& step) {
    fixtures::WavFields fields;
    // Emptied so that samples come only from a `samples` field; other fields left out keep the
    // values WavFields starts with. When a field is given twice, the later one wins.
    fields.samples.clear();
    for (size_t i = 2; i < step.words.size(); ++i) {
        const std::string& field = step.words[i];
        std::string name = field.substr(0, field.find('='));
        uint32_t value = static_cast<uint32_t>(Number(field.substr(field.find('=') + 1)));
        if (name == "samples") fields.samples = fixtures::Ramp(value);
        if (name == "channels") fields.channels = static_cast<uint16_t>(value);
        if (name == "rate") fields.sampleRate = value;
        if (name == "fmt") fields.fmtSize = value;
        if (name == "tag") fields.formatTag = static_cast<uint16_t>(value);
        if (name == "bits") fields.bitsPerSample = static_cast<uint16_t>(value);
        if (name == "trailer") fields.trailer = fixtures::Ramp(value, 99);
    }
    return fixtures::BuildWav(fields);
}

bool RunWrite(ScenarioContext& context, const ScenarioStep& step) {
    const Words& w = step.words;
    // CheckWrite allows only `raw` and `wav`, so anything else here is a wav.
    fixtures::Bytes bytes = w[1] == "raw" ? fixtures::Ramp(Number(w[2])) : WavFile(step);
    // The name is appended directly, as dir ends with its separator.
    fixtures::WriteFile(context.dir + w[0], bytes);
    return true;
}

// ---- expect LINE | expect nothing, skip

std::string CheckExpect(const ScenarioStep& step) {
    if (step.rest.empty()) return "expect needs the line that should come, or 'nothing'";
    return "";
}

// `expect LINE` matches the next of the module's calls not yet matched; `expect nothing` holds
// when every call so far has been matched.
bool RunExpect(ScenarioContext& context, const ScenarioStep& step) {
    // The transcript's lines are used in order, with checked as the index of the next one. With
    // three lines and checked at 1, `expect` compares the second and moves checked to 2.
    const std::vector<std::string>& lines = context.session.transcript.Lines();
    if (step.rest == "nothing") {
        if (context.checked == lines.size()) return true;
        return context.Fail(step, "expected nothing more, but came: " + lines[context.checked]);
    }
    // There is no waiting: the line must have come during an earlier step.
    if (context.checked >= lines.size()) {
        return context.Fail(step, "expected: " + step.rest + "\n  but nothing more came");
    }
    // The line counts as used even when it does not match; RunScenario stops at that failure, so
    // no later step sees the difference.
    const std::string& came = lines[context.checked++];
    if (came == step.rest) return true;
    return context.Fail(step, "expected: " + step.rest + "\n  but came: " + came);
}

bool RunSkip(ScenarioContext& context, const ScenarioStep&) {
    // Only calls that have already come are passed over; the next `expect` looks at the first one
    // after them.
    context.checked = context.session.transcript.Lines().size();
    return true;
}

// FindVerb hands out pointers into this table, which stay valid because it lives as long as the
// program.
const ScenarioVerb kVerbs[] = {
    {"bind", &CheckBind, &RunBind},       {"open", &CheckOneNumber, &RunOpen},
    {"submit", &CheckSubmit, &RunSubmit}, {"event", &CheckOneNumber, &RunEvent},
    {"close", &CheckNothing, &RunClose},  {"release", &CheckNothing, &RunRelease},
    {"call", &CheckCall, &RunCall},       {"host", &CheckHost, &RunHost},
    {"write", &CheckWrite, &RunWrite},    {"expect", &CheckExpect, &RunExpect},
    {"skip", &CheckNothing, &RunSkip},
};

}  // namespace

// The text is kept as well as printed, because RunScenario copies it into the step's outcome and
// clears it before the next step. The constant false lets a run function fail and return in one
// statement.
bool ScenarioContext::Fail(const ScenarioStep& step, const std::string& what) {
    failure = scenario.fileName + ":" + std::to_string(step.line) + ": " + what;
    err << failure << "\n";
    return false;
}

// ParseScenario turns null into an "unknown step" error. RunScenario uses the result without a
// test, so its steps must have been parsed there first.
const ScenarioVerb* FindVerb(const std::string& word) {
    for (const ScenarioVerb& verb : kVerbs) {
        if (word == verb.word) return &verb;
    }
    return nullptr;
}

}  // namespace tool
