// What the dance music holds, which nobody tunes compare on: a kick on every beat at 120-130 a
// minute that the pad ducks under, breakdowns of four to eight bars where the kick stops while the
// music plays on, and a loud master whose lows sit in the middle while the rest spreads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "material.h"
#include "material_measures.h"

namespace {

using pairs::Audio;
using pairs::Material;

// Where the kick strikes, s: the first 2 ms where the lows under 120 Hz peak within 3 dB of their
// loudest after 150 ms or more under it. Nothing but the kick comes so near: the bass, as loud
// on the whole, peaks far lower.
std::vector<double> KickOnsets(const Audio& audio) {
    const std::vector<double> lows = measures::MidOrSide(audio, false, 120);
    const size_t step = static_cast<size_t>(0.002 * audio.rate);
    double loudest = 0;
    for (double x : lows) loudest = std::max(loudest, std::fabs(x));
    std::vector<double> onsets;
    double last = -1;
    for (size_t from = 0; from + step <= lows.size(); from += step) {
        double peak = 0;
        for (size_t i = from; i < from + step; ++i) peak = std::max(peak, std::fabs(lows[i]));
        if (peak < loudest / std::sqrt(2.0)) continue;
        const double at = static_cast<double>(from) / audio.rate;
        if (last < 0 || at - last > 0.15) onsets.push_back(at);
        last = at;
    }
    return onsets;
}

double Median(std::vector<double> x) {
    std::nth_element(x.begin(), x.begin() + static_cast<long>(x.size() / 2), x.end());
    return x[x.size() / 2];
}

// The energy of `x` over [from, to) s.
double Energy(const std::vector<double>& x, double from, double to, double rate) {
    double sum = 0;
    for (size_t i = static_cast<size_t>(from * rate); i < static_cast<size_t>(to * rate); ++i) {
        sum += x[i] * x[i];
    }
    return sum;
}

// Three seeds at either rate, each 90 s: long enough for a breakdown and the drop after it
// wherever the station cut in. Made once for all the checks.
const Audio& Take(size_t k) {
    static std::vector<Audio> takes;
    if (takes.empty()) {
        takes.push_back(pairs::Make(Material::kDance, 1, 90, 48000));
        takes.push_back(pairs::Make(Material::kDance, 2, 90, 44100));
        takes.push_back(pairs::Make(Material::kDance, 3, 90, 48000));
    }
    return takes[k];
}
constexpr size_t kTakes = 3;

// The kick on every beat, nine gaps in ten of one beat within 10 ms; and the pad, wide as it is
// and so in the difference of the sides under 500 Hz, where the kick and the bass are not,
// 3 dB or more quieter just after each kick than just before the next.
TEST(Dance, KicksOnEveryBeatAndThePadDucksUnderEachKick) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        const std::vector<double> onsets = KickOnsets(audio);
        ASSERT_GE(onsets.size(), 64u);
        std::vector<double> gaps;
        for (size_t i = 1; i < onsets.size(); ++i) gaps.push_back(onsets[i] - onsets[i - 1]);
        const double beat = Median(gaps);
        EXPECT_GE(beat, 60.0 / 130 - 0.003);
        EXPECT_LE(beat, 60.0 / 120 + 0.003);
        const std::vector<double> side = measures::MidOrSide(audio, true, 500);
        size_t steady = 0;
        double early = 0, late = 0;
        for (size_t i = 1; i < onsets.size(); ++i) {
            if (std::fabs(gaps[i - 1] - beat) > 0.01) continue;
            ++steady;
            early += Energy(side, onsets[i - 1] + 0.02, onsets[i - 1] + 0.06, audio.rate);
            late += Energy(side, onsets[i] - 0.06, onsets[i] - 0.02, audio.rate);
        }
        EXPECT_GE(steady, gaps.size() * 9 / 10);
        EXPECT_GE(10 * std::log10(late / early), 3);
    }
}

// A breakdown: the kick gone for four to eight bars, the music playing on, no half second of it
// more than 15 dB under the whole; no more than 32 bars of kicks without one; and the master
// loud, its RMS -12.5 to -9 dBFS and its peak -3 to -1, the lows under 90 Hz in the middle, their
// difference 25 dB or more under their sum, the sides otherwise apart as a mix's are.
TEST(Dance, BreaksDownBetweenItsGroovesAndIsMasteredLoudWithItsLowsInTheMiddle) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        const std::vector<double> onsets = KickOnsets(audio);
        ASSERT_GE(onsets.size(), 2u);
        std::vector<double> gaps;
        for (size_t i = 1; i < onsets.size(); ++i) gaps.push_back(onsets[i] - onsets[i - 1]);
        const double beat = Median(gaps);
        const size_t longest =
            static_cast<size_t>(std::max_element(gaps.begin(), gaps.end()) - gaps.begin());
        EXPECT_GE(gaps[longest], 17 * beat - 0.05);
        EXPECT_LE(gaps[longest], 33 * beat + 0.05);
        const double rmsDb = measures::RmsDb(audio);
        for (const std::vector<double>& channel : audio.channels) {
            const std::vector<double> levels = measures::LevelsDb(channel, 0.5, audio.rate);
            const size_t from = static_cast<size_t>(onsets[longest] / 0.5) + 1;
            const size_t to = static_cast<size_t>(onsets[longest + 1] / 0.5);
            for (size_t i = from; i < to; ++i) EXPECT_GE(levels[i], rmsDb - 15) << 0.5 * i;
        }
        size_t run = 0;
        for (double gap : gaps) {
            run = gap < 1.5 * beat ? run + 1 : 0;
            EXPECT_LE(run, 32u * 4);
        }
        EXPECT_GE(rmsDb, -12.5);
        EXPECT_LE(rmsDb, -9);
        EXPECT_GE(measures::PeakDb(audio), -3.01);
        EXPECT_LE(measures::PeakDb(audio), -0.99);
        const std::vector<double> mid = measures::MidOrSide(audio, false, 90);
        const std::vector<double> side = measures::MidOrSide(audio, true, 90);
        EXPECT_LE(10 * std::log10(measures::Energy(side) / measures::Energy(mid)), -25);
        const double correlation = measures::Correlation(audio.channels[0], audio.channels[1]);
        EXPECT_GE(correlation, 0.4);
        EXPECT_LE(correlation, 0.9);
    }
}

}  // namespace
