/*
 * Loads the module into a host session and puts one file to it in a short open, set, close
 * exchange. AskModule's observer hands the calls, in UTF-8, to ModuleAnswer::See, which sets flags
 * and gathers error lines; FailuresAbout later turns these into failures for the file.
 */
#include "module/module_session.h"

#include "module/call_words.h"
#include "module_loader.h"
#include "notification_codes.h"
#include "script_functions.h"
#include "util/native_path.h"

namespace tool {

bool LoadModule(host::HostSession& session, const std::string& modulePath, Failure& failure) {
    if (session.Load(modulePath.empty() ? host::DefaultModulePath() : modulePath)) return true;
    failure = Failure{FailureKind::kSystem, "", session.LoadError()};
    return false;
}

void ModuleAnswer::See(const host::CallRecord& call) {
    if (call.IsState(host::kStateOpened)) accepted_ = true;
    if (call.IsError(host::kErrorNoFile)) ranDry_ = true;
    // Acceptance does not clear an error: a file that opened and then met one of these still
    // reports it.
    bool error = call.IsError(host::kErrorCannotOpen) ||
                 call.IsError(host::kErrorEventWithoutFile) ||
                 (call.kind == host::CallKind::kMessage && call.code == host::kSeverityError);
    if (error) failures_.push_back(DescribeCall(call));
    bool shown = call.IsNotification() || call.kind == host::CallKind::kMessage;
    if (keepCalls_ && shown && !call.IsState(host::kStateClosed)) calls_.push_back(call);
}

Failures ModuleAnswer::FailuresAbout(const std::string& file) const {
    Failures failures;
    // Tested first: such a file was never handed over, so the next test could add that no file was
    // opened and hide the cause.
    if (unnamable_) {
        failures.push_back({FailureKind::kRejected, file, UnnamableReason()});
        return failures;
    }
    if (failures_.empty() && !accepted_) {
        failures.push_back({FailureKind::kRejected, file, "no file was opened"});
    }
    for (const std::string& failure : failures_) {
        failures.push_back({FailureKind::kRejected, file, failure});
    }
    return failures;
}

std::string UnnamableReason() {
    return "the module opens names in the system's code page, which has no place for a "
           "character of this one: it cannot open the file by this name; rename it";
}

bool AskModule(const std::string& modulePath, const std::string& file, long bandwidth,
               host::ChannelRate rate, Failure& failure, ModuleAnswer& answer) {
    answer = ModuleAnswer{};
    host::HostSession session;
    if (!LoadModule(session, modulePath, failure)) return false;
    session.transcript.keep = false;
    session.stream.sampleRateSelector = rate.Selector();
    // Set before binding, so that calls made from there on are seen; `answer` is held by reference
    // and outlives the local session.
    session.transcript.observer = [&answer](const host::CallRecord& call) {
        answer.See(InUtf8(call));
    };
    session.BindStream();
    session.BindScript();
    session.Open(static_cast<uint32_t>(bandwidth));
    std::string name;
    // The session still opens and closes without the file, and the result stays true: the refusal
    // stands in `answer`, not in `failure`.
    answer.unnamable_ = !ModuleName(file, name);
    if (!answer.unnamable_) session.SetFile(name);
    session.Close();
    return true;
}

}  // namespace tool
