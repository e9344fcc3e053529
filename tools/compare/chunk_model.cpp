#include "compare/chunk_model.h"

#include <algorithm>

namespace tool {
namespace {

// RECEIVED does not carry SENT in a chunk with sound where, at the gain most of the channel's
// chunks agree on, the residual stands no more than 10 dB below SENT through the filter, and 20 dB
// above the share of it the channel's median chunk leaves: a channel's steady departure, a
// codec's included, is a share of the signal that varies within a few decibels from chunk to
// chunk, and silence, other material or another channel put in its place is the signal's own
// level of residual. A chunk has sound 40 dB below the channel's loud chunks (its 90th
// percentile) and above the least noise. However the channel departs, a residual within 3 dB of
// the signal is not the signal: a first fit drawn off by a long fault leaves a share of the
// signal all along, and the fault no more than that share's rise above it.
constexpr double kDepartedRise = 100;
constexpr double kDepartedCeiling = 0.5;
constexpr double kLoudPercentile = 0.9;
constexpr double kSoundBelowLoud = 1e-4;
// A gain this low (-60 dB) is a dead channel, reported as such.
constexpr double kLeastAgreedGain = 1e-3;
// Fewer chunks than this in a row depart only as a sound's onset does through a codec or a
// filter the fit follows in part; a fault that short stands out of its neighbourhood.
constexpr size_t kShortestDeparture = 3;

// The level around a chunk is no higher than the channel's own steady departure explains there:
// what its floor leaves plus what it leaves of the signal (the high percentile of the chunks'
// residual against SENT through the filter: a codec's error follows the signal, a clean
// channel's does not), with this much room. A fault longer than the chunks either side would
// otherwise become its own reference.
// Only a channel whose residual stays this far below the signal (30 dB) in most chunks is held
// so: a codec's error rises and falls with the music by more than any room allows, and is
// judged against its own level around it alone.
constexpr double kSteadyPercentile = 0.9;
constexpr double kSteadyRoom = 4;
constexpr double kMostSteadyShare = 1e-3;

}  // namespace

ChunkShares DepartedChunks(const std::vector<float>& yy, const std::vector<float>& rr,
                           const std::vector<float>& ee, double leastSound) {
    ChunkShares model;
    model.departed.assign(yy.size(), false);
    model.shares.assign(yy.size(), -1);
    std::vector<bool>& departed = model.departed;
    std::vector<double>& shares = model.shares;
    std::vector<float> levels;
    for (float level : yy) {
        if (level > 0) levels.push_back(level);
    }
    if (levels.empty()) return model;
    const auto loudAt = levels.begin() +
                        static_cast<long>(kLoudPercentile * static_cast<double>(levels.size() - 1));
    std::nth_element(levels.begin(), loudAt, levels.end());
    const double least = std::max(kSoundBelowLoud * *loudAt, leastSound);
    // The gain each chunk with sound asks of SENT through the filter: their median is the
    // gain of the chunks that carry SENT, however far the fit was drawn off it by those
    // that do not, as long as they are the more.
    std::vector<double> gains;
    for (size_t k = 0; k < yy.size(); ++k) {
        if (yy[k] < least) continue;
        const double crossed = (static_cast<double>(yy[k]) + rr[k] - ee[k]) / 2;
        gains.push_back(crossed / yy[k]);
    }
    if (gains.empty()) return model;
    const auto half = gains.begin() + static_cast<long>(gains.size() / 2);
    std::nth_element(gains.begin(), half, gains.end());
    const double gain = *half;
    if (gain < kLeastAgreedGain) return model;
    // Each chunk's residual at that gain, against SENT through the filter there.
    std::vector<double> sounding;
    for (size_t k = 0; k < yy.size(); ++k) {
        if (yy[k] < least) continue;
        const double crossed = (static_cast<double>(yy[k]) + rr[k] - ee[k]) / 2;
        const double left = std::max(0.0, rr[k] - 2 * gain * crossed + gain * gain * yy[k]);
        shares[k] = left / (gain * gain * yy[k]);
        sounding.push_back(shares[k]);
    }
    const auto middle = sounding.begin() + static_cast<long>(sounding.size() / 2);
    std::nth_element(sounding.begin(), middle, sounding.end());
    const double beyond =
        std::max(kDepartedShare, std::min(kDepartedRise * *middle, kDepartedCeiling));
    for (size_t k = 0; k < yy.size(); ++k) departed[k] = shares[k] >= beyond;
    // A run of fewer chunks is judged as damage is within its neighbourhood.
    for (size_t k = 0; k < departed.size();) {
        size_t end = k;
        while (end < departed.size() && departed[end]) ++end;
        if (end - k < kShortestDeparture) {
            for (size_t i = k; i < end; ++i) departed[i] = false;
        }
        k = end + 1;
    }
    return model;
}

void LevelAround(std::vector<float>& c, const std::vector<bool>& leftOut, size_t aside) {
    std::vector<float> kept;
    std::vector<size_t> keptAt;
    for (size_t k = 0; k < c.size(); ++k) {
        if (leftOut[k]) continue;
        kept.push_back(c[k]);
        keptAt.push_back(k);
    }
    std::vector<float> side;
    auto median = [&](size_t from, size_t to) {
        side.assign(kept.begin() + static_cast<long>(from), kept.begin() + static_cast<long>(to));
        if (side.empty()) return 0.0f;
        std::nth_element(side.begin(), side.begin() + static_cast<long>(side.size() / 2),
                         side.end());
        return side[side.size() / 2];
    };
    std::vector<float> around(c.size());
    size_t next = 0;  // the first kept chunk at or after k
    for (size_t k = 0; k < c.size(); ++k) {
        while (next < keptAt.size() && keptAt[next] < k) ++next;
        const size_t after = next < keptAt.size() && keptAt[next] == k ? next + 1 : next;
        around[k] = std::max(median(next > aside ? next - aside : 0, next),
                             median(after, std::min(kept.size(), after + aside)));
    }
    c = std::move(around);
}

void HoldToSteadyDeparture(std::vector<float>& around, const std::vector<float>& expected,
                           const std::vector<float>& own, double noise, double soundOverNoise) {
    std::vector<float> ratios;
    for (size_t k = 0; k < expected.size(); ++k) {
        if (expected[k] >= soundOverNoise * noise && own[k] > 0) {
            ratios.push_back(own[k] / expected[k]);
        }
    }
    if (ratios.empty()) return;
    const auto at = ratios.begin() +
                    static_cast<long>(kSteadyPercentile * static_cast<double>(ratios.size() - 1));
    std::nth_element(ratios.begin(), at, ratios.end());
    const double share = *at;
    if (share > kMostSteadyShare) return;
    for (size_t k = 0; k < around.size(); ++k) {
        const double steady = kSteadyRoom * (noise + share * expected[k]);
        around[k] = std::min(around[k], static_cast<float>(steady));
    }
}

}  // namespace tool
