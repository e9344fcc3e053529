// Scenario files: one host or script call per line, with `expect` lines that check the
// transcript of host-visible calls as it is written.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace tool {

struct ScenarioStep {
    int line = 0;
    std::string verb;
    std::vector<std::string> words;  // after the verb
    std::string rest;                // everything after the verb, as written
};

struct Scenario {
    std::string fileName;
    std::vector<ScenarioStep> steps;
};

// Reads and checks every line before anything runs. False with "file:line: what" in `error`.
bool ParseScenario(std::istream& in, const std::string& fileName, Scenario& scenario,
                   std::string& error);

}  // namespace tool
