// The picture of a comparison: each RECEIVED channel below the SENT channel it carries, lined up
// as compare lined them up, with every dropout and glitch marked and labelled where it stands.
#pragma once

#include <ostream>
#include <string>

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

// Writes the SVG whole or not at all; false, with the reason on `err`, when it cannot.
bool WriteComparePlot(const std::string& path, Recording& sent, Recording& received,
                      const Comparison& comparison, const std::string& title, size_t width,
                      std::ostream& err);

}  // namespace tool
