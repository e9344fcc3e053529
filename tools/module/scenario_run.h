// Runs a parsed scenario on a loaded module: every step in order, the module's calls printed as
// they come and checked against the scenario's `expect` lines.
#pragma once

#include <ostream>
#include <string>

#include "host_session.h"
#include "module/scenario.h"

namespace tool {

// Files the scenario writes go to `dir`. False when an expectation did not hold or the host saw
// a buffer mishandled; the reason is on `err`.
bool RunScenario(const Scenario& scenario, host::HostSession& session, const std::string& dir,
                 std::ostream& out, std::ostream& err);

}  // namespace tool
