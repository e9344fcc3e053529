// File operands as a Windows tool takes them. A Windows console hands `*.wav` to a program as it
// stands, and the C runtime expands nothing by default, so the tool expands `*` and `?` in the
// last part of each operand itself, in name order. A pattern that matches nothing stays as it is,
// for the command to say it cannot read it. Elsewhere the shell has already expanded them.
#pragma once

#include <string>
#include <vector>

namespace tool {

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands);

}  // namespace tool
