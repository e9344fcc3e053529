#include "module/module_session.h"

#include "module/call_words.h"
#include "module_loader.h"
#include "notification_codes.h"
#include "script_functions.h"

namespace tool {

bool LoadModule(host::HostSession& session, const std::string& modulePath, std::ostream& err) {
    if (session.Load(modulePath.empty() ? host::DefaultModulePath() : modulePath)) return true;
    err << "sonaq-host: " << session.LoadError() << "\n";
    return false;
}

bool AskModule(const std::string& modulePath, const std::string& file, long bandwidth,
               host::ChannelRate rate, std::ostream& err, ModuleAnswer& answer) {
    answer = ModuleAnswer{};
    host::HostSession session;
    if (!LoadModule(session, modulePath, err)) return false;
    session.transcript.keep = false;
    session.stream.sampleRateSelector = rate.Selector();
    session.transcript.observer = [&answer](const host::CallRecord& call) {
        if (call.IsState(host::kStateOpened)) answer.accepted = true;
        bool shown = call.IsNotification() || call.kind == host::CallKind::kMessage;
        if (shown && !call.IsState(host::kStateClosed)) answer.calls.push_back(call);
    };
    session.BindStream();
    session.BindScript();
    session.Open(static_cast<uint32_t>(bandwidth));
    session.SetFile(file);
    session.Close();
    return true;
}

void ModuleVerdict::See(const host::CallRecord& call) {
    if (call.IsState(host::kStateOpened)) opened_ = true;
    if (call.IsError(host::kErrorNoFile)) ranDry_ = true;
    bool error = call.IsError(host::kErrorCannotOpen) ||
                 call.IsError(host::kErrorEventWithoutFile) ||
                 (call.kind == host::CallKind::kMessage && call.code == host::kSeverityError);
    if (error) failures_.push_back(DescribeCall(call));
}

bool ModuleVerdict::ReportFailures(const std::string& file, std::ostream& err) const {
    if (failures_.empty()) {
        if (opened_) return false;
        err << "sonaq-host: " << file << ": no file was opened\n";
        return true;
    }
    for (const std::string& failure : failures_) {
        err << "sonaq-host: " << file << ": " << failure << "\n";
    }
    return true;
}

}  // namespace tool
