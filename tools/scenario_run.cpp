/*
 * Plays a parsed scenario against a host session, one step at a time, and reports whether it held.
 * Steps set what the host will answer, write fixture files, drive the module through the session,
 * or check the session's transcript. The host's own actions are noted just before they are made,
 * while an observer prints recorded calls as they come in, so the output reads in order.
 * Expectations walk that transcript with a cursor that only moves forward. The first failing step
 * ends the run; buffer problems are looked at once all steps have passed.
 */
#include "scenario_run.h"

#include <cstdlib>

#include "fixture_files.h"

namespace tool {
namespace {

// Base 0 reads 0x1F as hexadecimal and 010 as octal 8; a word that starts with no number gives 0.
// Reading the wider type first lets 0xFFFFFFFF come out as -1.
int32_t Number(const std::string& word) {
    return static_cast<int32_t>(std::strtoll(word.c_str(), nullptr, 0));
}

// The argument of a text script function: the rest of the line after its name, $DIR expanded.
std::string TextArgument(const ScenarioStep& step, const std::string& dir) {
    // Cut from the raw line, not rebuilt from the words, so a path keeps its inner spaces: `$DIRa
    // b.wav` with the directory `/tmp/` gives `/tmp/a b.wav`.
    std::string text = step.rest.substr(step.words[0].size());
    size_t start = text.find_first_not_of(" \t");
    text = start == std::string::npos ? "" : text.substr(start);
    for (size_t at; (at = text.find("$DIR")) != std::string::npos;) text.replace(at, 4, dir);
    return text;
}

fixtures::Bytes WavFile(const ScenarioStep& step) {
    fixtures::WavFields fields;
    // Without a samples= word the file carries no samples, whatever the fields start out with.
    fields.samples.clear();
    // The name=value words follow the file name and the kind, in any order; the last of a repeated
    // name wins.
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

// Holds references to everything but the directory, so the scenario, the session and both streams
// have to outlive it.
class ScenarioRun {
  public:
    ScenarioRun(const Scenario& scenario, host::HostSession& session, const std::string& dir,
                std::ostream& out, std::ostream& err)
        : scenario_(scenario), session_(session), dir_(dir), out_(out), err_(err) {
        // Every call is printed as it happens: the module's calls as they are, the host's own
        // calls into the module after "> ".
        session_.transcript.observer = [this](const host::CallRecord& call) {
            out_ << host::TranscriptLine(call) << "\n";
        };
    }

    // Calls left unmatched at the end do not fail the run; a scenario that cares ends with `expect
    // nothing`.
    bool Run() {
        for (const ScenarioStep& step : scenario_.steps) {
            if (!Perform(step)) return false;
        }
        bool clean = true;
        for (const std::string& problem : session_.buffers.Problems()) {
            err_ << scenario_.fileName << ": " << problem << "\n";
            clean = false;
        }
        return clean;
    }

  private:
    void Note(const std::string& call) { out_ << "> " << call << "\n"; }

    bool Fail(const ScenarioStep& step, const std::string& what) {
        err_ << scenario_.fileName << ":" << step.line << ": " << what << "\n";
        return false;
    }

    // False comes only from a failed expectation or a source verb before `bind stream`; what the
    // module answers is printed, not judged. Words are indexed directly, so a step must arrive
    // with as many as its verb needs.
    bool Perform(const ScenarioStep& step) {
        const std::vector<std::string>& w = step.words;
        if (step.verb == "host") {
            if (w[0] == "version") {
                session_.stream.versionFirst = Number(w[1]);
                session_.stream.versionSecond = Number(w[2]);
                // With five words the last is the answer and the fourth is not read; with any
                // other count the answer is 0.
                session_.stream.versionAnswer = w.size() == 5 ? Number(w[4]) : 0;
            } else if (w[0] == "rate") {
                session_.stream.sampleRateSelector = Number(w[1]);
                session_.stream.sampleRateAnswer = w.size() == 4 ? Number(w[3]) : 0;
            } else {
                using host::CallbackAnswer;
                CallbackAnswer::Kind kind = w[2] == "absent"   ? CallbackAnswer::kUndefined
                                            : w[2] == "zero"   ? CallbackAnswer::kZeroWithoutHandle
                                            : w[2] == "refuse" ? CallbackAnswer::kRefused
                                                               : CallbackAnswer::kDefined;
                std::string reason = step.rest.substr(step.rest.find(w[2]) + w[2].size());
                size_t start = reason.find_first_not_of(" \t");
                session_.script.answers[w[1]] =
                    CallbackAnswer(kind, start == std::string::npos ? "" : reason.substr(start));
            }
        } else if (step.verb == "bind") {
            if (w[0] == "stream") {
                // Noted before the call, so that whatever the observer prints meanwhile appears
                // beneath it. The other verbs keep the same order.
                Note("RegisterQRVDLL");
                session_.BindStream();
            } else if (w.size() == 2) {
                Note("RegisterTXDLL (no host)");
                // The bind runs while this text is being built, so calls recorded during it are
                // printed between the two notes.
                Note("answered " + std::to_string(session_.BindScriptWithoutHost()));
            } else {
                Note("RegisterTXDLL");
                Note("answered " + std::to_string(session_.BindScript()));
            }
        } else if (step.verb == "write") {
            fixtures::Bytes bytes = w[1] == "raw" ? fixtures::Ramp(Number(w[2])) : WavFile(step);
            // The two are joined as they are: the directory has to end in a separator for the file
            // to land inside it.
            fixtures::WriteFile(dir_ + w[0], bytes);
        } else if (step.verb == "call") {
            // These three take text, so they get the rest of the line; the other functions get one
            // number.
            if (w[0] == "SonaqSetFile" || w[0] == "SonaqSetNextFile" ||
                w[0] == "SonaqSetDefaultPath") {
                std::string text = TextArgument(step, dir_);
                Note(w[0] + " " + text);
                session_.CallText(w[0].c_str(), text.c_str());
            } else {
                Note(w[0] + " " + w[1]);
                session_.CallNumber(w[0].c_str(), Number(w[1]));
            }
        } else if (step.verb == "expect") {
            return Expect(step);
        } else if (step.verb == "skip") {
            // Counts everything recorded so far as matched, so the next `expect` looks only at
            // later calls.
            checked_ = session_.transcript.Lines().size();
        } else {
            // The verbs below act on the source that `bind stream` provides, so one test covers
            // them all.
            if (session_.source == nullptr) return Fail(step, "bind stream first");
            if (step.verb == "open") {
                Note("Open " + w[0]);
                session_.Open(static_cast<uint32_t>(Number(w[0])));
            } else if (step.verb == "submit") {
                // `submit 3 4096` notes and submits 4096 three times; a count of zero or less
                // submits nothing.
                for (int32_t i = 0; i < Number(w[0]); ++i) {
                    Note("SubmitBuffer " + w[1]);
                    session_.Submit(static_cast<uint32_t>(Number(w[1])));
                }
            } else if (step.verb == "event") {
                Note("OnEvent " + w[0]);
                session_.Event(Number(w[0]));
            } else if (step.verb == "close") {
                Note("Close");
                session_.Close();
            } else if (step.verb == "release") {
                Note("ReleaseCallbacks");
                session_.Release();
            }
        }
        return true;
    }

    // `expect LINE` matches the next of the module's calls not yet matched; `expect nothing`
    // holds when every call so far has been matched.
    bool Expect(const ScenarioStep& step) {
        const std::vector<std::string>& lines = session_.transcript.Lines();
        if (step.rest == "nothing") {
            if (checked_ == lines.size()) return true;
            // The cursor never passes the number of lines, so being unequal means there is a line
            // to show.
            return Fail(step, "expected nothing more, but came: " + lines[checked_]);
        }
        if (checked_ >= lines.size()) {
            return Fail(step, "expected: " + step.rest + "\n  but nothing more came");
        }
        const std::string& came = lines[checked_++];
        if (came == step.rest) return true;
        return Fail(step, "expected: " + step.rest + "\n  but came: " + came);
    }

    const Scenario& scenario_;
    host::HostSession& session_;
    std::string dir_;
    std::ostream& out_;
    std::ostream& err_;
    // How many transcript lines have been matched or skipped. It starts at 0 even if the session
    // already holds calls, which then have to be matched too.
    size_t checked_ = 0;
};

}  // namespace

bool RunScenario(const Scenario& scenario, host::HostSession& session, const std::string& dir,
                 std::ostream& out, std::ostream& err) {
    // The run is a temporary, gone at the end of this statement, so the observer must be cleared
    // before the session is used again.
    bool passed = ScenarioRun(scenario, session, dir, out, err).Run();
    // The run's printer goes with the run; what the session does afterwards is no part of it.
    session.transcript.observer = nullptr;
    return passed;
}

}  // namespace tool
