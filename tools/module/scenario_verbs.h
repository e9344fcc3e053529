// The verbs of a scenario file, one row each: the word, how a step's words are checked before
// anything runs, and how the step runs. A new verb is one row.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "host_session.h"
#include "module/scenario.h"

namespace tool {

// What a running scenario's steps work on.
struct ScenarioContext {
    const Scenario& scenario;
    host::HostSession& session;
    std::string dir;  // where the scenario's files are written, with its trailing separator
    std::ostream& out;
    std::ostream& err;
    size_t checked = 0;   // transcript lines matched by `expect` so far
    std::string failure;  // what the last Fail said

    // Prints "> call" for a call the host makes into the module.
    void Note(const std::string& call) { out << "> " << call << "\n"; }
    // Says what failed at the step, as "file:line: what"; answers false.
    bool Fail(const ScenarioStep& step, const std::string& what);
};

struct ScenarioVerb {
    const char* word;
    // What is wrong with the step's words; empty when nothing.
    std::string (*check)(const ScenarioStep& step);
    // Runs the step; false when it failed, said through ScenarioContext::Fail.
    bool (*run)(ScenarioContext& context, const ScenarioStep& step);
};

// The row for a verb; null for a word that is none.
const ScenarioVerb* FindVerb(const std::string& word);

}  // namespace tool
