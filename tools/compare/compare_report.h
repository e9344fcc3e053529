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
    bool partial = false;  // RECEIVED was meant to hold only a part of SENT
};

// What each RECEIVED channel carries: "sent" (a SENT channel), "dead" (nothing of SENT), or
// "duplicate" (a SENT channel another RECEIVED channel carries already, SENT's channels differing).
std::vector<std::string> Carried(const Comparison& comparison);
// SENT's channels (from 1) that no RECEIVED channel carries, nor one alike with them.
std::vector<uint32_t> MissingSentChannels(const Comparison& comparison, uint32_t sentChannels);

// Why RECEIVED is damaged; empty when it arrived intact.
std::vector<std::string> Reasons(const Comparison& comparison, const Tolerances& allowed,
                                 uint32_t sentChannels);

// With `decisions`, what each pass chose is listed before the verdict.
std::string Text(const std::string& sentName, const Recording& sent,
                 const std::string& receivedName, const Recording& received,
                 const Comparison& comparison, const std::vector<std::string>& reasons,
                 bool decisions = false);
std::string Json(const Recording& sent, const Recording& received, const Comparison& comparison,
                 const std::vector<std::string>& reasons);

}  // namespace tool
