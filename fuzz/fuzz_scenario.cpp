// The tool's scenario reader on arbitrary text: a line is either refused with "file:line: what"
// or the scenario runs to its end against the module linked into this program, with no
// exception escaping, whatever its numbers.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fixture_files.h"
#include "fuzz_support.h"
#include "module/scenario.h"
#include "module/scenario_run.h"

namespace {

// Scenarios that only make large files or many buffers test nothing more, and slowly.
bool Small(const tool::Scenario& scenario) {
    for (const tool::ScenarioStep& step : scenario.steps) {
        for (const std::string& word : step.words) {
            size_t equals = word.find('=');
            std::string number = equals == std::string::npos ? word : word.substr(equals + 1);
            if (std::strtoll(number.c_str(), nullptr, 0) > 4096) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    tool::Scenario scenario;
    std::string error;
    if (!tool::ParseScenario(in, "f.scn", scenario, error)) {
        Require(error.rfind("f.scn:", 0) == 0, "a refusal names the file and line");
        return 0;
    }
    if (!Small(scenario)) return 0;
    static const fixtures::TempDir dir;
    host::HostSession session;
    Require(session.Load(""), "the module's exports are in this program");
    // The module lives as long as this program and still holds the hosts of the previous run,
    // which are gone: this run's hosts take their place first, as a new host application's would.
    session.BindStream();
    session.BindScriptWithoutHost();
    session.Close();
    std::ostringstream out;
    std::ostringstream err;
    tool::RunScenario(scenario, session, dir.Path(), out, err);
    if (session.source != nullptr) session.Close();
    return 0;
}
