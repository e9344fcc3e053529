// What compare tells: the verdict's reasons, and the comparison as text for people or as one JSON
// document for test pipelines.
#pragma once

#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

// What the user allows beyond which a figure is damage; 0 allows anything (for dropouts: none).
struct Tolerances {
    double latencyMs = 0;
    double driftPpm = 0;
    double snrDb = 0;
    double dropoutMs = 0;
};

// Why RECEIVED is damaged; empty when it arrived intact.
std::vector<std::string> Reasons(const Comparison& comparison, const Tolerances& allowed);

std::string Text(const std::string& sentName, const Recording& sent,
                 const std::string& receivedName, const Recording& received,
                 const Comparison& comparison, const std::vector<std::string>& reasons);
std::string Json(const Recording& received, const Comparison& comparison,
                 const std::vector<std::string>& reasons);

}  // namespace tool
