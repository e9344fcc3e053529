// Runs a parsed scenario on a loaded module: every step in order, the module's calls printed as
// they come and checked against the scenario's `expect` lines.
#pragma once

#include <ostream>
#include <string>

#include "host_session.h"
#include "module/scenario.h"

namespace tool {

// Each step that ran and what became of it, for --json.
struct StepOutcome {
    int line;
    std::string verb;
    std::string rest;  // the step's words as written
    bool passed;
    std::string failure;  // "file:line: what"; empty when it passed
};

// Files the scenario writes go to `dir`. False when an expectation did not hold or the host saw
// a buffer mishandled; the reason is on `err`. Each step run is added to `steps` where given.
bool RunScenario(const Scenario& scenario, host::HostSession& session, const std::string& dir,
                 std::ostream& out, std::ostream& err, std::vector<StepOutcome>* steps = nullptr);

}  // namespace tool
