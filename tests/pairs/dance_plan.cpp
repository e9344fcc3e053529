#include "dance_plan.h"

#include <cmath>

namespace pairs {
namespace {

// Appends a stretch of `length` bars.
void Stretch(bool breakdown, size_t length, std::vector<BarRole>& bars) {
    for (size_t at = 0; at < length; ++at) bars.push_back({breakdown, at, length});
}

// A groove of 16, 24 or 32 bars and the breakdown after it, of 4 or 8.
void Cycle(Random& random, std::vector<BarRole>& bars) {
    Stretch(false, 16 + 8 * static_cast<size_t>(random.Uniform() * 3), bars);
    Stretch(true, random.Uniform() < 0.5 ? 4 : 8, bars);
}

}  // namespace

DancePlan PlanDance(Random& random, size_t frames, double rate) {
    DancePlan plan;
    plan.beat = static_cast<size_t>(std::lround(rate * 60 / random.Between(120, 130)));
    plan.key = 28 + static_cast<int>(random.Uniform() * 8);  // E1 to B1
    // Four chords that change at every step and from the last back to the first, as a loop
    // played over and over does.
    constexpr int kProgressions[][4] = {{0, 8, 3, 10}, {0, 5, 8, 7}, {0, 10, 8, 7},
                                        {0, 3, 8, 7},  {0, 8, 5, 7}, {5, 0, 8, 10}};
    const int* chords = kProgressions[static_cast<size_t>(random.Uniform() * 6)];
    for (size_t k = 0; k < 4; ++k) plan.chords[k] = chords[k];
    plan.barsPerChord = random.Uniform() < 0.5 ? 1 : 2;
    Cycle(random, plan.bars);
    // The station cut in anywhere in the first groove or breakdown, even within a bar.
    plan.offset = static_cast<size_t>(random.Uniform() * static_cast<double>(plan.bars.size()) *
                                      static_cast<double>(plan.Bar()));
    while (plan.bars.size() * plan.Bar() < plan.offset + frames + 2 * plan.Bar()) {
        Cycle(random, plan.bars);
    }
    return plan;
}

}  // namespace pairs
