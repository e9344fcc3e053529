// What a live match holds, which nobody tunes compare on: a crowd never silent, wide and each side
// its own, roaring after each goal; the referee's whistle now and then; and the commentary in the
// middle, the whole compressed loud as a broadcast is and never clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "biquad.h"
#include "material.h"
#include "material_measures.h"

namespace {

using pairs::Audio;
using pairs::Biquad;
using pairs::Material;

// Three seeds at either rate, each four minutes: long enough for a goal or two and many a
// whistle. Made once for all the checks.
const Audio& Take(size_t k) {
    static std::vector<Audio> takes;
    if (takes.empty()) {
        takes.push_back(pairs::Make(Material::kSports, 1, 240, 48000));
        takes.push_back(pairs::Make(Material::kSports, 2, 240, 44100));
        takes.push_back(pairs::Make(Material::kSports, 3, 240, 48000));
    }
    return takes[k];
}
constexpr size_t kTakes = 3;

// The half difference of the sides, where the commentary in the middle is not: the crowd alone.
std::vector<double> Side(const Audio& audio) {
    std::vector<double> side(audio.Frames());
    for (size_t i = 0; i < side.size(); ++i) {
        side[i] = 0.5 * (audio.channels[0][i] - audio.channels[1][i]);
    }
    return side;
}

double Median(std::vector<double> x) {
    std::nth_element(x.begin(), x.begin() + static_cast<long>(x.size() / 2), x.end());
    return x[x.size() / 2];
}

// A roar: a run of 4 s or more where the crowd, a quarter of a second at a time, stands 8 dB or
// more over its usual level (its median), as nothing else the stands do for so long; where it
// starts, s: where it first came 3 dB over its median of the two seconds up to 1.5 s before the
// run; how long it then took to come 9 dB over that, s; and how far up it came within 3 s, dB.
struct Roar {
    double at, riseSeconds, upDb;
};

std::vector<Roar> Roars(const Audio& audio) {
    const std::vector<double> crowd = measures::LevelsDb(Side(audio), 0.25, audio.rate);
    const double usual = Median(crowd);
    std::vector<Roar> roars;
    for (size_t i = 14; i < crowd.size();) {
        size_t end = i;
        while (end < crowd.size() && crowd[end] >= usual + 8) ++end;
        if (end - i < 16) {
            i = end + 1;
            continue;
        }
        const double before =
            Median(std::vector<double>(crowd.begin() + i - 14, crowd.begin() + i - 6));
        size_t from = i - 6;
        while (from < i && crowd[from] < before + 3) ++from;
        size_t to = from;
        while (to < end && crowd[to] < before + 9) ++to;
        const double most = *std::max_element(crowd.begin() + from, crowd.begin() + from + 12);
        roars.push_back({0.25 * static_cast<double>(from), 0.25 * static_cast<double>(to - from),
                         most - before});
        i = end + 8;
    }
    return roars;
}

// A whistle: 20 ms at a time, a band of some 300 Hz in 2-4 kHz holding half or more of what
// 1.5-5 kHz holds, as a tone does and neither the crowd nor a voice ever do; its runs of 0.15 s
// or more, each as how long it lasts, s, where gaps of up to 60 ms, the warble's dips, join it.
std::vector<double> Whistles(const Audio& audio) {
    std::vector<double> x(audio.Frames());
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.5 * (audio.channels[0][i] + audio.channels[1][i]);
    }
    std::vector<double> wide = x;
    pairs::Butterworth4(Biquad::Kind::kHighPass, 1500, audio.rate, wide);
    pairs::Butterworth4(Biquad::Kind::kLowPass, 5000, audio.rate, wide);
    const std::vector<double> all = measures::LevelsDb(wide, 0.02, audio.rate);
    std::vector<double> strongest(all.size(), -300);
    for (double hz = 2000; hz <= 4000; hz += 200) {
        std::vector<double> band = x;
        Biquad(Biquad::Kind::kBandPass, hz, hz / 300, audio.rate).Run(band);
        const std::vector<double> levels = measures::LevelsDb(band, 0.02, audio.rate);
        for (size_t k = 0; k < levels.size(); ++k) strongest[k] = std::max(strongest[k], levels[k]);
    }
    std::vector<double> runs;
    size_t from = 0, last = 0;
    bool in = false;
    for (size_t k = 0; k <= all.size(); ++k) {
        const bool tone = k < all.size() && strongest[k] >= all[k] - 3;
        if (tone) {
            if (!in || k > last + 3) {
                if (in && last + 1 - from >= 8)
                    runs.push_back(0.02 * static_cast<double>(last + 1 - from));
                from = k;
            }
            in = true, last = k;
        }
    }
    if (in && last + 1 - from >= 8) runs.push_back(0.02 * static_cast<double>(last + 1 - from));
    return runs;
}

// The crowd: never silent, no half second of it, the commentary's pauses and all, more than 40 dB
// under full scale, and about 20-30 dB under where nothing happens (its median); wide, each side
// its own, so that it is as loud in the difference of the sides as in their sum; and over it the
// commentary in the middle, each second's median in the voice's band of 300-3400 Hz 6 dB or more
// louder in the sum than in the difference. The sides correlate by 0.3-0.85 on the whole.
TEST(Sports, KeepsTheCrowdWideAndNeverSilentUnderTheCommentaryInTheMiddle) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        const std::vector<double> crowd = measures::LevelsDb(Side(audio), 0.5, audio.rate);
        const double quietest = *std::min_element(crowd.begin(), crowd.end());
        // The difference of two sides that are each their own holds half their power.
        const double usual = Median(crowd) + 3;
        EXPECT_GE(quietest, -40);
        EXPECT_GE(usual, -30);
        EXPECT_LE(usual, -20);
        std::vector<double> sum = measures::MidOrSide(audio, false, 3400);
        std::vector<double> difference = measures::MidOrSide(audio, true, 3400);
        pairs::Butterworth4(Biquad::Kind::kHighPass, 300, audio.rate, sum);
        pairs::Butterworth4(Biquad::Kind::kHighPass, 300, audio.rate, difference);
        const std::vector<double> inSum = measures::LevelsDb(sum, 1, audio.rate);
        const std::vector<double> inDifference = measures::LevelsDb(difference, 1, audio.rate);
        std::vector<double> over(inSum.size());
        for (size_t i = 0; i < over.size(); ++i) over[i] = inSum[i] - inDifference[i];
        EXPECT_GE(Median(over), 6);
        const double correlation = measures::Correlation(audio.channels[0], audio.channels[1]);
        EXPECT_GE(correlation, 0.3);
        EXPECT_LE(correlation, 0.85);
    }
}

// A roar after each goal: the crowd up 10-15 dB over the seconds before within a second or so,
// and a few dB either way as its own swell had it, held for seconds; one at least in four
// minutes, and never two within a minute.
TEST(Sports, RoarsAfterEachGoal) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        const std::vector<Roar> roars = Roars(audio);
        ASSERT_GE(roars.size(), 1u);
        for (size_t i = 0; i < roars.size(); ++i) {
            SCOPED_TRACE("a roar at " + std::to_string(roars[i].at) + " s");
            EXPECT_LE(roars[i].riseSeconds, 2);
            EXPECT_GE(roars[i].upDb, 9);
            EXPECT_LE(roars[i].upDb, 19);
            if (i > 0) {
                EXPECT_GE(roars[i].at - roars[i - 1].at, 60);
            }
        }
    }
}

// The referee's whistle: a tone in 2-4 kHz of 0.15-1.6 s, its stadium's echoes and all, a few
// times a minute at least.
TEST(Sports, BlowsTheWhistleNowAndThen) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        const std::vector<double> whistles = Whistles(audio);
        EXPECT_GE(whistles.size(), 4u);
        for (double seconds : whistles) {
            EXPECT_GE(seconds, 0.15);
            EXPECT_LE(seconds, 1.6);
        }
    }
}

// Broadcast loud: an RMS of -18 to -14 dBFS, its peak limited 0.5-1 dB under full scale; and
// compressed, no three seconds more than 8 dB under the whole.
TEST(Sports, IsCompressedLoudAsABroadcastAndNeverClips) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        const double rms = measures::RmsDb(audio);
        EXPECT_GE(rms, -18);
        EXPECT_LE(rms, -14);
        EXPECT_GE(measures::PeakDb(audio), -1.05);
        EXPECT_LE(measures::PeakDb(audio), -0.45);
        std::vector<double> both(audio.Frames());
        for (size_t i = 0; i < both.size(); ++i) {
            both[i] = std::sqrt(0.5 * (audio.channels[0][i] * audio.channels[0][i] +
                                       audio.channels[1][i] * audio.channels[1][i]));
        }
        const std::vector<double> levels = measures::LevelsDb(both, 3, audio.rate);
        EXPECT_GE(*std::min_element(levels.begin(), levels.end()), rms - 8);
    }
}

}  // namespace
