#include "module/scenario_run.h"

#include "module/scenario_verbs.h"

namespace tool {

bool RunScenario(const Scenario& scenario, host::HostSession& session, const std::string& dir,
                 std::ostream& out, std::ostream& err, std::vector<StepOutcome>* steps) {
    ScenarioContext context{scenario, session, dir, out, err, 0, {}};
    // Every call is printed as it happens: the module's calls as they are, the host's own calls
    // into the module after "> ".
    session.transcript.observer = [&out](const host::CallRecord& call) {
        out << host::TranscriptLine(call) << "\n";
    };
    bool passed = true;
    for (const ScenarioStep& step : scenario.steps) {
        context.failure.clear();
        passed = FindVerb(step.verb)->run(context, step);
        if (steps != nullptr) {
            steps->push_back({step.line, step.verb, step.rest, passed, context.failure});
        }
        if (!passed) break;
    }
    if (passed) {
        for (const std::string& problem : session.buffers.Problems()) {
            err << scenario.fileName << ": " << problem << "\n";
            passed = false;
        }
    }
    // The run's printer goes with the run; what the session does afterwards is no part of it.
    session.transcript.observer = nullptr;
    return passed;
}

}  // namespace tool
