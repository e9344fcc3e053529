/*
 * Puts one file to a newly loaded module and gathers the answer through the transcript's observer,
 * which is set before binding and fills `answer` while the calls run.
 */
#include "module_check.h"

#include "host_session.h"
#include "module_session.h"

namespace tool {

bool AskModule(const ParsedArguments& arguments, const std::string& file, long bandwidth, long rate,
               std::ostream& err, ModuleAnswer& answer) {
    answer = ModuleAnswer{};
    host::HostSession session;
    if (!LoadModule(session, arguments, err)) return false;
    session.transcript.keep = false;
    // Any rate other than 48000 gets selector 0.
    session.stream.sampleRateSelector = rate == 48000 ? 1 : 0;
    session.transcript.observer = [&answer](const host::CallRecord& call) {
        if (call.IsState(1)) answer.accepted = true;
        bool shown = call.IsNotification() || call.kind == host::CallKind::kMessage;
        // State 0 is left out, so the closing adds no entry.
        if (shown && !call.IsState(0)) answer.calls.push_back(call);
    };
    session.BindStream();
    session.BindScript();
    session.Open(static_cast<uint32_t>(bandwidth));
    session.SetFile(file);
    session.Close();
    return true;
}

}  // namespace tool
