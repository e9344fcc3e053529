// What a head unit plays while it guides, which nobody tunes compare on: its music about -20
// dBFS, ducked under every prompt, and now and then a call's silence with a prompt in it, the
// voice from the left louder than the right.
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
using pairs::Material;

// Three seeds at either rate, each four minutes: long enough for a call or two and many prompts.
// Made once for all the checks.
const Audio& Take(size_t k) {
    static std::vector<Audio> takes;
    if (takes.empty()) {
        takes.push_back(pairs::Make(Material::kNavigation, 1, 240, 48000));
        takes.push_back(pairs::Make(Material::kNavigation, 2, 240, 44100));
        takes.push_back(pairs::Make(Material::kNavigation, 3, 240, 48000));
    }
    return takes[k];
}
constexpr size_t kTakes = 3;

// The runs of 0.35 s or more of digital silence on both sides, each as [from, to) frames.
std::vector<std::pair<size_t, size_t>> Silences(const Audio& audio) {
    std::vector<std::pair<size_t, size_t>> silences;
    size_t from = 0;
    for (size_t i = 0; i <= audio.Frames(); ++i) {
        if (i < audio.Frames() && audio.channels[0][i] == 0 && audio.channels[1][i] == 0) continue;
        if (static_cast<double>(i - from) >= 0.35 * audio.rate) silences.push_back({from, i});
        from = i + 1;
    }
    return silences;
}

// The level, dB, of each second of `x` taken every quarter of a second.
std::vector<double> SecondsDb(const std::vector<double>& x, double rate) {
    const std::vector<double> quarters = measures::LevelsDb(x, 0.25, rate);
    std::vector<double> seconds;
    for (size_t k = 0; k + 4 <= quarters.size(); ++k) {
        double sum = 0;
        for (size_t i = k; i < k + 4; ++i) sum += std::pow(10.0, quarters[i] / 10);
        seconds.push_back(10 * std::log10(sum / 4 + 1e-30));
    }
    return seconds;
}

// A call: the music gone before the gong and after the voice, 1-3 s of digital silence in all,
// the two stretches within 7 s of each other, and nothing else silent; between them the voice and
// the gong alone, 1.5-5.5 dB louder on the left than on the right. One call at least in four
// minutes, and no more than one a minute.
TEST(Navigation, StopsTheMusicForACallWithAPromptFromTheLeftInItsSilence) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        const std::vector<std::pair<size_t, size_t>> silences = Silences(audio);
        ASSERT_EQ(silences.size() % 2, 0u);
        ASSERT_GE(silences.size(), 2u);
        EXPECT_LE(silences.size(), 2u * 5);
        for (size_t i = 0; i < silences.size(); i += 2) {
            const auto& before = silences[i];
            const auto& after = silences[i + 1];
            SCOPED_TRACE("a call at " + std::to_string(before.first / audio.rate) + " s");
            const double silent =
                static_cast<double>(before.second - before.first + after.second - after.first);
            EXPECT_GE(silent / audio.rate, 0.95);
            EXPECT_LE(silent / audio.rate, 3.05);
            EXPECT_LE(static_cast<double>(after.first - before.second) / audio.rate, 7);
            double left = 0, right = 0;
            for (size_t f = before.second; f < after.first; ++f) {
                left += audio.channels[0][f] * audio.channels[0][f];
                right += audio.channels[1][f] * audio.channels[1][f];
            }
            EXPECT_GE(10 * std::log10(left / right), 1.5);
            EXPECT_LE(10 * std::log10(left / right), 5.5);
        }
    }
}

// The music about -20 dBFS on the whole; and the prompts: a second at a time, the lows under
// 65 Hz, which are the music's and not the voice's, 8 dB or more under their usual level (their
// upper quartile) for 1.5 s or more at least once every 25 s, never deeper than 30 dB outside a
// call, and in each such dip a voice as loud in its band of 300-3400 Hz as the music is unducked.
TEST(Navigation, DucksTheMusicUnderEveryPrompt) {
    for (size_t k = 0; k < kTakes; ++k) {
        SCOPED_TRACE("take " + std::to_string(k));
        const Audio& audio = Take(k);
        EXPECT_GE(measures::RmsDb(audio), -22.5);
        EXPECT_LE(measures::RmsDb(audio), -18);
        const std::vector<double> lows =
            SecondsDb(measures::MidOrSide(audio, false, 65), audio.rate);
        std::vector<double> voiceBand = measures::MidOrSide(audio, false, 3400);
        pairs::Butterworth4(pairs::Biquad::Kind::kHighPass, 300, audio.rate, voiceBand);
        const std::vector<double> voice = SecondsDb(voiceBand, audio.rate);
        std::vector<double> sorted = lows;
        std::sort(sorted.begin(), sorted.end());
        const double usual = sorted[sorted.size() * 3 / 4];
        const std::vector<std::pair<size_t, size_t>> silences = Silences(audio);
        auto inCall = [&](size_t from, size_t to) {  // in quarters of a second
            for (const auto& silence : silences) {
                const double at = static_cast<double>(silence.first) / audio.rate / 0.25;
                if (at + 4 >= static_cast<double>(from) && at <= static_cast<double>(to))
                    return true;
            }
            return false;
        };
        size_t dips = 0;
        for (size_t from = 0; from < lows.size();) {
            if (lows[from] >= usual - 8) {
                ++from;
                continue;
            }
            // A dip, through gaps of up to a second where the music's own lows come up.
            size_t to = from;
            for (size_t i = from; i < lows.size() && i <= to + 4; ++i) {
                if (lows[i] < usual - 8) to = i;
            }
            if (to + 1 - from >= 6 && !inCall(from, to)) {
                SCOPED_TRACE("a dip at " + std::to_string(0.25 * static_cast<double>(from)) + " s");
                ++dips;
                EXPECT_GE(*std::min_element(lows.begin() + from, lows.begin() + to + 1),
                          usual - 30);
                EXPECT_GE(*std::max_element(voice.begin() + from, voice.begin() + to + 1), -26);
            }
            from = to + 1;
        }
        EXPECT_GE(dips, static_cast<size_t>(audio.Frames() / audio.rate / 25));
    }
}

}  // namespace
