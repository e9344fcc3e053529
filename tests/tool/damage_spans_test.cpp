#include "compare/damage_spans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/span_builder.h"

namespace {

constexpr double kBlock = 0.00025;  // the judge's blocks, in seconds
constexpr double kFloor = 1e-6;     // the residual's floor over a block

// A run of the judge's blocks, [fromMs, toMs): a dropout, or a glitch with the residual's and
// RECEIVED's energy and the largest residual sample of each block.
struct Blocks {
    double fromMs, toMs;
    bool dropout;
    double residual = 0, received = 0, largest = 0;
};

struct Case {
    const char* name;
    std::vector<Blocks> runs;
    std::vector<std::string> expected;  // "kind at start_ms for length_ms", in order
};

std::string Line(const tool::Span& e) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at %.3f for %.3f", e.kind.c_str(), e.startMs, e.lengthMs);
    return text;
}

std::vector<std::string> Listed(const std::vector<Blocks>& runs) {
    tool::SpanBuilder dropouts, glitches;
    for (const Blocks& run : runs) {
        for (double t = run.fromMs; t < run.toMs - 1e-9; t += 1000 * kBlock) {
            if (run.dropout) {
                dropouts.Add(t / 1000, kBlock);
            } else {
                glitches.Add(t / 1000, kBlock, run.residual, run.received, run.largest);
            }
        }
    }
    tool::Comparison result;
    tool::ListDamage(dropouts, glitches, kBlock, kFloor, 1, result);
    std::vector<std::string> lines;
    for (const tool::Span& e : result.dropouts) lines.push_back(Line(e));
    for (const tool::Span& e : result.glitches) lines.push_back(Line(e));
    return lines;
}

// Sound of its own in RECEIVED: far above the floor, and as much again left in the residual as
// RECEIVED holds. Silent RECEIVED: the residual is what SENT lost. SENT with an error: RECEIVED
// far above its residual.
constexpr double kLoud = 1e-2;
Blocks Foreign(double from, double to) {
    return {from, to, false, 2 * kLoud, kLoud, 0.02};
}
Blocks Silent(double from, double to) {
    return {from, to, false, kLoud, 1e-7, 0.02};
}
Blocks Erring(double from, double to) {
    return {from, to, false, kLoud, 100 * kLoud, 0.02};
}
Blocks Dropout(double from, double to) {
    return {from, to, true};
}

TEST(DamageSpans, TellsADropoutsEdgesFromOtherSoundWithPausesOfItsOwn) {
    const std::vector<Case> cases = {
        {"a dropout rung around by the resamplers",
         {Foreign(98, 100), Dropout(100, 130), Foreign(130, 135)},
         {"dropout at 99.875 for 30.250"}},
        {"SENT too quiet for a dropout while RECEIVED stays silent",
         {Dropout(100, 130), Silent(130, 200), Dropout(200, 230)},
         {"dropout at 99.875 for 30.250", "dropout at 199.875 for 30.250"}},
        {"SENT with an error beside a dropout",
         {Dropout(100, 130), Erring(130, 180)},
         {"dropout at 99.875 for 30.250"}},
        {"other sound whose pauses leave RECEIVED silent",
         {Foreign(100, 300), Dropout(300, 340), Foreign(340, 500), Dropout(500, 505),
          Foreign(505, 600)},
         {"glitch at 100.000 for 500.000"}},
        {"other sound through a pause where SENT was quiet too",
         {Foreign(100, 300), Foreign(305, 400)},
         {"glitch at 100.000 for 300.000"}},
        {"two bursts of other sound apart",
         {Foreign(100, 150), Foreign(200, 250)},
         {"glitch at 100.000 for 50.000", "glitch at 200.000 for 50.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Listed(c.runs));
    }
}

TEST(DamageSpans, CallsASingleSampleAClickAndAMillisecondOfNoiseAGlitch) {
    // One sample of 0.05 spread between two by resampling keeps 0.4 of its energy in the
    // largest; a millisecond of noise at the same energy spreads it over 48 samples.
    const double energy = 0.05 * 0.05;
    const Blocks click{500, 500.5, false, energy / 2, energy / 2, std::sqrt(0.4 * energy)};
    const Blocks burst{500, 501, false, energy / 4, energy / 4, std::sqrt(energy * 3 / 48)};
    EXPECT_EQ(std::vector<std::string>{"click at 500.000 for 0.500"}, Listed({click}));
    EXPECT_EQ(std::vector<std::string>{"glitch at 500.000 for 1.000"}, Listed({burst}));
}

}  // namespace
