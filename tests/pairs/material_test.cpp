// The material the truth table is made of: what every kind promises, and what the choir, the
// broadcast, the alerts and the engine, which nobody tunes compare on, are made to hold.
#include "material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using pairs::Audio;
using pairs::Material;

double PeakDb(const Audio& audio) {
    double peak = 0;
    for (const std::vector<double>& channel : audio.channels) {
        for (double x : channel) peak = std::max(peak, std::fabs(x));
    }
    return 20 * std::log10(peak);
}

// The stretches, s, of at least `shortest` s where `holds` holds of every frame.
template <typename Holds>
std::vector<double> Runs(const Audio& audio, double shortest, Holds holds) {
    std::vector<double> runs;
    size_t from = 0;
    for (size_t i = 0; i <= audio.Frames(); ++i) {
        if (i < audio.Frames() && holds(audio.channels[0][i], audio.channels[1][i])) continue;
        const double seconds = static_cast<double>(i - from) / audio.rate;
        if (seconds >= shortest) runs.push_back(seconds);
        from = i + 1;
    }
    return runs;
}

// Whether some second of `audio`, taken every tenth of a second, is as `is` wants it, told how many
// of its frames are the same on both sides, how many sound, and how many there are.
template <typename Is>
bool Somewhere(const Audio& audio, Is is) {
    const size_t frames = static_cast<size_t>(audio.rate);
    for (size_t from = 0; from + frames <= audio.Frames(); from += frames / 10) {
        size_t same = 0, sound = 0;
        for (size_t i = from; i < from + frames; ++i) {
            const double l = audio.channels[0][i], r = audio.channels[1][i];
            same += l == r ? 1 : 0;
            sound += std::fabs(l) > 0.01 ? 1 : 0;
        }
        if (is(same, sound, frames)) return true;
    }
    return false;
}

// The level, dB, of each `seconds` of `x` one after another.
std::vector<double> LevelsDb(const std::vector<double>& x, double seconds, double rate) {
    const size_t window = static_cast<size_t>(seconds * rate);
    std::vector<double> levels;
    for (size_t from = 0; from + window <= x.size(); from += window) {
        double sum = 0;
        for (size_t i = from; i < from + window; ++i) sum += x[i] * x[i];
        levels.push_back(10 * std::log10(sum / static_cast<double>(window) + 1e-30));
    }
    return levels;
}

// A stretch of 10 or 5 ms steps: where it starts and how long it runs, s, its louder side, and
// how much louder it is there on the whole, dB.
struct Stretch {
    double at = 0, seconds = 0;
    size_t side = 0;
    double overOtherDb = 0;
};

// The longest run of 10 ms where one side, above -30 dBFS, stays louder than the other and
// within a dB of where it began: a steady tone's, as nothing that rings or is struck stays so.
Stretch LongestSteady(const Audio& audio) {
    const std::vector<double> levels[2] = {LevelsDb(audio.channels[0], 0.01, audio.rate),
                                           LevelsDb(audio.channels[1], 0.01, audio.rate)};
    Stretch longest;
    for (size_t i = 0; i < levels[0].size();) {
        const size_t side = levels[1][i] > levels[0][i] ? 1 : 0;
        const std::vector<double>& louder = levels[side];
        const std::vector<double>& other = levels[1 - side];
        size_t j = i;
        double over = 0;
        while (j < louder.size() && louder[j] > -30 && louder[j] >= other[j] &&
               std::fabs(louder[j] - louder[i]) < 1) {
            over += louder[j] - other[j];
            ++j;
        }
        if (0.01 * static_cast<double>(j - i) > longest.seconds) {
            longest = {0.01 * static_cast<double>(i), 0.01 * static_cast<double>(j - i), side,
                       over / static_cast<double>(j - i)};
        }
        i = std::max(j, i + 1);
    }
    return longest;
}

// The 5 ms, above -40 dBFS on the louder side, that stand 15 dB or more over the 5 ms 25 ms
// before and after them there: clicks, as what rings or holds a tone is still heard 25 ms on.
std::vector<Stretch> Clicks(const Audio& audio) {
    const std::vector<double> levels[2] = {LevelsDb(audio.channels[0], 0.005, audio.rate),
                                           LevelsDb(audio.channels[1], 0.005, audio.rate)};
    constexpr size_t kAside = 5;
    std::vector<Stretch> clicks;
    for (size_t k = kAside; k + kAside < levels[0].size(); ++k) {
        const size_t side = levels[1][k] > levels[0][k] ? 1 : 0;
        const std::vector<double>& louder = levels[side];
        if (louder[k] > -40 && louder[k - kAside] < louder[k] - 15 &&
            louder[k + kAside] < louder[k] - 15) {
            clicks.push_back(
                {0.005 * static_cast<double>(k), 0.005, side, louder[k] - levels[1 - side][k]});
            k += kAside - 1;
        }
    }
    return clicks;
}

// The strongest frequency, Hz, from 30 to 240 Hz in each 0.1 s of `audio` taken every 50 ms, both
// sides' power summed: found on a grid of 4 Hz and placed between its neighbours, the rate cut to
// an eighth by averaging first, which leaves that band all but as it was.
std::vector<double> StrongestLowHz(const Audio& audio) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr size_t kCut = 8;
    const double rate = audio.rate / kCut;
    std::vector<double> low[2];
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i + kCut <= audio.Frames(); i += kCut) {
            double sum = 0;
            for (size_t k = 0; k < kCut; ++k) sum += audio.channels[c][i + k];
            low[c].push_back(sum / kCut);
        }
    }
    const size_t window = static_cast<size_t>(0.1 * rate), hop = static_cast<size_t>(0.05 * rate);
    std::vector<double> hann(window);
    for (size_t i = 0; i < window; ++i) {
        hann[i] = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / window);
    }
    std::vector<double> strongest;
    for (size_t from = 0; from + window <= low[0].size(); from += hop) {
        std::vector<double> db;
        for (double hz = 30; hz <= 240; hz += 4) {
            // Goertzel's recurrence, one frequency at a time.
            const double coefficient = 2 * std::cos(2 * kPi * hz / rate);
            double power = 0;
            for (const std::vector<double>& x : low) {
                double s1 = 0, s2 = 0;
                for (size_t i = 0; i < window; ++i) {
                    const double s = hann[i] * x[from + i] + coefficient * s1 - s2;
                    s2 = s1, s1 = s;
                }
                power += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
            }
            db.push_back(10 * std::log10(power + 1e-30));
        }
        const size_t k = static_cast<size_t>(std::max_element(db.begin(), db.end()) - db.begin());
        double hz = 30 + 4 * static_cast<double>(k);
        if (k > 0 && k + 1 < db.size()) {
            const double bend = db[k - 1] - 2 * db[k] + db[k + 1];
            if (bend < 0) hz += 2 * (db[k - 1] - db[k + 1]) / bend;
        }
        strongest.push_back(hz);
    }
    return strongest;
}

// The runs of `hz`, a value every 50 ms, of at least `shortest` s inside 35-238 Hz, each step of
// -1% to +12%: how an engine's orders glide with its speed, as nothing else under 240 Hz does.
struct Glide {
    size_t from, to;  // its first and its last value
};

std::vector<Glide> Glides(const std::vector<double>& hz, double shortest) {
    std::vector<Glide> glides;
    size_t from = 0;
    for (size_t k = 0; k <= hz.size(); ++k) {
        const bool inside = k < hz.size() && hz[k] > 35 && hz[k] < 238;
        if (inside && k > from && hz[k] >= 0.99 * hz[k - 1] && hz[k] <= 1.12 * hz[k - 1]) continue;
        if (k > from && 0.05 * static_cast<double>(k - 1 - from) >= shortest) {
            glides.push_back({from, k - 1});
        }
        from = inside ? k : k + 1;
    }
    return glides;
}

// Every kind, at either rate and a length of no whole number of blocks: two channels as long as
// asked, every sample a 16-bit one within full scale, and the same again from the same seed; and
// each kind its own name, which is how the table program is told which to run.
TEST(Material, EveryKindIsSixteenBitAtHeartAndTheSameFromItsSeed) {
    std::set<std::string> names;
    for (Material material : pairs::AllMaterials()) {
        const std::string name = pairs::NameOf(material);
        EXPECT_NE(name, "?");
        EXPECT_TRUE(names.insert(name).second) << name << " names two kinds";
        for (double rate : {44100.0, 48000.0}) {
            SCOPED_TRACE(name + " at " + std::to_string(static_cast<int>(rate)) + " Hz");
            const Audio audio = pairs::Make(material, 2, 1.37, rate);
            ASSERT_EQ(audio.channels.size(), 2u);
            EXPECT_EQ(audio.Frames(), static_cast<size_t>(1.37 * rate));
            EXPECT_EQ(audio.channels[1].size(), audio.Frames());
            size_t off = 0;
            for (const std::vector<double>& channel : audio.channels) {
                for (double x : channel) {
                    if (x * 32768 != std::round(x * 32768) || std::fabs(x) > 1) ++off;
                }
            }
            EXPECT_EQ(off, 0u) << "samples off the 16-bit grid or over full scale";
            EXPECT_TRUE(pairs::Make(material, 2, 1.37, rate).channels == audio.channels);
        }
    }
}

// The choir: its loudest chord 2.5-4.5 dB under full scale at any seed, which leaves no sample at
// full scale; the two microphones of a spaced pair never hearing the same frame for long; and
// before the choir comes in, the church's quiet, far under the singing but not silence.
TEST(Choir, SingsUnderFullScaleBeforeTwoMicrophonesInARoomThatIsNeverSilent) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        for (double rate : {44100.0, 48000.0}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(rate));
            const Audio audio = pairs::Make(Material::kChoir, seed, 10, rate);
            EXPECT_GE(PeakDb(audio), -4.6);
            EXPECT_LE(PeakDb(audio), -2.4);
            EXPECT_TRUE(Runs(audio, 0.01, [](double l, double r) { return l == r; }).empty());
            double quiet = 0;
            const size_t before = static_cast<size_t>(0.05 * rate);
            for (size_t i = 0; i < before; ++i)
                quiet += audio.channels[0][i] * audio.channels[0][i];
            const double quietDb = 10 * std::log10(quiet / static_cast<double>(before) + 1e-300);
            EXPECT_LT(quietDb, PeakDb(audio) - 50);
            EXPECT_GT(quietDb, -95);
        }
    }
}

// The broadcast: a few hundred ms of dead air once, whatever its length; the announcer's
// stretches mono to the frame and the music's stereo; and every item limited close to full
// scale, none over 0.3 dB under it.
TEST(Broadcast, GoesOnAirLoudWithItsAnnouncerInMonoAndDeadAirOnce) {
    // Short files, whose first round of items is shortened to fit, and a long one of many rounds.
    struct Take {
        uint32_t seed;
        double seconds, rate;
    };
    for (const Take& take : {Take{1, 10, 48000}, Take{2, 10, 44100}, Take{3, 240, 44100}}) {
        SCOPED_TRACE("seed " + std::to_string(take.seed) + ", " + std::to_string(take.seconds) +
                     " s");
        const Audio audio = pairs::Make(Material::kBroadcast, take.seed, take.seconds, take.rate);
        const std::vector<double> dead =
            Runs(audio, 0.1, [](double l, double r) { return l == 0 && r == 0; });
        ASSERT_EQ(dead.size(), 1u);
        EXPECT_GE(dead[0], 0.25);
        EXPECT_LE(dead[0], 0.61);
        // A second of the announcer, and a second of music whose sides differ nearly throughout.
        EXPECT_TRUE(Somewhere(audio, [](size_t same, size_t sound, size_t frames) {
            return same == frames && sound > frames / 2;
        }));
        EXPECT_TRUE(Somewhere(
            audio, [](size_t same, size_t, size_t frames) { return same < frames / 10; }));
        EXPECT_LE(PeakDb(audio), -0.29);
        EXPECT_GE(PeakDb(audio), -1);
    }
}

// The alerts: the parking aid's continuous tone, a second or more at one level, from one side and
// 12 dB or more under it on the other; the indicator's clicks from the other side, 6 dB or more
// under them on the tone's, about 1.5 flashes a second with a tick and a tock to each; the
// loudest peak at -12 to -6 dBFS; and under it all the cabin's hum, never silent and never far
// from -50 dBFS on either side.
TEST(Alerts, SoundTheParkingAidFromOneSideAndTheIndicatorFromTheOtherOverALowHum) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        for (double rate : {44100.0, 48000.0}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(rate));
            // Long enough for all of a round of the pattern.
            const Audio audio = pairs::Make(Material::kAlerts, seed, 30, rate);
            EXPECT_GE(PeakDb(audio), -12.3);
            EXPECT_LE(PeakDb(audio), -5.8);
            const Stretch tone = LongestSteady(audio);
            EXPECT_GE(tone.seconds, 0.95);
            EXPECT_GE(tone.overOtherDb, 12);
            const std::vector<Stretch> clicks = Clicks(audio);
            ASSERT_GE(clicks.size(), 8u);
            std::vector<double> gaps;
            for (size_t k = 0; k < clicks.size(); ++k) {
                SCOPED_TRACE("a click at " + std::to_string(clicks[k].at) + " s");
                EXPECT_NE(clicks[k].side, tone.side);
                EXPECT_GE(clicks[k].overOtherDb, 6);
                if (k > 0) gaps.push_back(clicks[k].at - clicks[k - 1].at);
            }
            std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2),
                             gaps.end());
            EXPECT_GE(gaps[gaps.size() / 2], 0.28);
            EXPECT_LE(gaps[gaps.size() / 2], 0.4);
            for (const std::vector<double>& channel : audio.channels) {
                const std::vector<double> hum = LevelsDb(channel, 0.2, rate);
                const double quietest = *std::min_element(hum.begin(), hum.end());
                EXPECT_GE(quietest, -56);
                EXPECT_LE(quietest, -45);
            }
        }
    }
}

// The engine: its orders gliding up with its speed by a third or more over a second or more; a
// gear change's drop between two glides up, to 0.55-0.8 of where it was within 0.3 s (0.4 s as
// windows of 0.1 s see it); the peak at -6 dBFS at most; and under it all the
// road's noise, never silent on either side, its quietest 50 ms near the fan's -45 dBFS.
TEST(Engine, GlidesUpThroughItsGearsOverARoadThatIsNeverSilent) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        for (double rate : {44100.0, 48000.0}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(rate));
            // Long enough for an engine's run whatever comes first.
            const Audio audio = pairs::Make(Material::kEngine, seed, 30, rate);
            EXPECT_GE(PeakDb(audio), -13);
            EXPECT_LE(PeakDb(audio), -5.99);
            const std::vector<double> hz = StrongestLowHz(audio);
            const std::vector<Glide> glides = Glides(hz, 0.5);
            const auto rise = [&hz](const Glide& g) { return hz[g.to] / hz[g.from]; };
            bool glided = false;
            int changes = 0;
            for (size_t g = 0; g < glides.size(); ++g) {
                const Glide& glide = glides[g];
                if (glide.to - glide.from >= 20 && rise(glide) >= 1.3) glided = true;
                if (g + 1 == glides.size()) continue;
                const Glide& after = glides[g + 1];
                const double drop = hz[after.from] / hz[glide.to];
                if (after.from - glide.to <= 8 && drop >= 0.55 && drop <= 0.8 &&
                    rise(glide) > 1.05 && rise(after) > 1.05) {
                    ++changes;
                }
            }
            EXPECT_TRUE(glided);
            EXPECT_GE(changes, 1);
            for (const std::vector<double>& channel : audio.channels) {
                const std::vector<double> levels = LevelsDb(channel, 0.05, rate);
                const double quietest = *std::min_element(levels.begin(), levels.end());
                EXPECT_GE(quietest, -50);
                EXPECT_LE(quietest, -40);
            }
        }
    }
}

}  // namespace
