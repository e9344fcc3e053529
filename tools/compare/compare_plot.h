// The picture of a comparison: each RECEIVED channel below the SENT channel it carries, lined up
// as compare lined them up, with every dropout and glitch marked and labelled where it stands.
#pragma once

#include <string>

#include "compare/comparison.h"
#include "compare/recording.h"
#include "util/failure.h"

namespace tool {

// Writes the SVG whole or not at all; false, with why in `failure`, when it cannot.
bool WriteComparePlot(const std::string& path, Recording& sent, Recording& received,
                      const Comparison& comparison, const std::string& title, size_t width,
                      Failure& failure, const ProgressSink& progress = {});

}  // namespace tool
