/*
 * Turns scenario text into steps, stopping at the first line whose verb is unknown or whose words
 * its verb's check refuses.
 */
#include "module/scenario.h"

#include <sstream>

#include "module/scenario_verbs.h"

namespace tool {

bool ParseScenario(std::istream& in, const std::string& fileName, Scenario& scenario,
                   std::string& error) {
    scenario = Scenario{fileName, {}};
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        // A carriage return left at the end would become part of rest, and `expect` compares rest
        // exactly.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#') continue;
        ScenarioStep step;
        step.line = number;
        std::istringstream words(text.substr(start));
        words >> step.verb;
        for (std::string word; words >> word;) step.words.push_back(word);
        // Cut from the line itself, as words lose their spacing: `expect a  b` gives the words "a"
        // and "b" but the rest "a  b".
        size_t restStart = text.find_first_not_of(" \t", start + step.verb.size());
        if (restStart != std::string::npos) step.rest = text.substr(restStart);
        const ScenarioVerb* verb = FindVerb(step.verb);
        std::string problem =
            verb == nullptr ? "unknown step '" + step.verb + "'" : verb->check(step);
        if (!problem.empty()) {
            error = fileName + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
        scenario.steps.push_back(step);
    }
    return true;
}

}  // namespace tool
