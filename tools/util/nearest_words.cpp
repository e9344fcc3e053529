#include "util/nearest_words.h"

#include <algorithm>
#include <cctype>

namespace tool {
namespace {

// Beyond this many edits a word is taken for another one, not a slip.
constexpr size_t kMostEdits = 2;

std::string Lower(const std::string& word) {
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Edits from `a` to `b`, a swap of two neighbours counting as one, as a typist makes it.
size_t Edits(const std::string& a, const std::string& b) {
    const size_t columns = b.size() + 1;
    std::vector<size_t> d((a.size() + 1) * columns);
    for (size_t i = 0; i <= a.size(); ++i) d[i * columns] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = d[(i - 1) * columns + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            size_t best =
                std::min({d[(i - 1) * columns + j] + 1, d[i * columns + j - 1] + 1, changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min(best, d[(i - 2) * columns + j - 2] + 1);
            }
            d[i * columns + j] = best;
        }
    }
    return d.back();
}

}  // namespace

std::vector<std::string> NearestWords(const std::string& typed,
                                      const std::vector<std::string>& known) {
    const std::string lower = Lower(typed);
    std::vector<std::string> nearest;
    size_t fewest = kMostEdits;
    for (const std::string& word : known) {
        const size_t edits = Edits(lower, Lower(word));
        if (2 * edits >= std::max(lower.size(), word.size()) || edits > fewest) continue;
        if (edits < fewest) nearest.clear();
        fewest = edits;
        nearest.push_back(word);
    }
    return nearest;
}

}  // namespace tool
