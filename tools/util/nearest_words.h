// The words a mistyped one was most likely meant to be, as a shell or git offers them.
#pragma once

#include <string>
#include <vector>

namespace tool {

// The words of `known` nearest to `typed`, in their order there: those the fewest single-letter
// edits away (a letter added, dropped, changed, or two neighbours swapped; case does not count),
// and only where that is at most two and under half the longer word, so that a word of another
// kind altogether gets no answer. Empty when none is that near.
std::vector<std::string> NearestWords(const std::string& typed,
                                      const std::vector<std::string>& known);

}  // namespace tool
