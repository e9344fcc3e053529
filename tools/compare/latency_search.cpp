#include "compare/latency_search.h"

#include <algorithm>
#include <cmath>

#include "compare/correlation_peak.h"
#include "signal/fft.h"
#include "util/text_format.h"

namespace tool {
namespace {

// How long a stretch of SENT the search looks at.
constexpr double kSearchSeconds = 4;
// Where the stretch starts: this long before SENT's first sound, so that its onset is in it.
constexpr double kLeadSeconds = 0.01;
// A correlation coefficient below this says the two files have nothing in common.
constexpr double kLeastCorrelation = 0.3;
// SENT channels this alike cannot be told apart in RECEIVED.
constexpr double kAlike = 0.9;
// A sample counts as sound above this, in full scale (-60 dBFS).
constexpr double kSoundLevel = 1e-3;

double Sq(double x) {
    return x * x;
}

}  // namespace

int64_t FirstSound(Recording& file) {
    // A second at a time.
    const size_t block = static_cast<size_t>(file.Rate());
    Planar frames;
    for (uint64_t at = 0; at < file.Frames(); at += block) {
        file.Read(static_cast<int64_t>(at), block, frames);
        for (size_t i = 0; i < block; ++i) {
            for (const std::vector<double>& channel : frames) {
                if (std::fabs(channel[i]) > kSoundLevel) return static_cast<int64_t>(at + i);
            }
        }
    }
    return -1;
}

Placement SearchLatency(Recording& sent, Recording& received, const CompareSettings& settings,
                        int64_t sound) {
    Placement placement;
    const double ratio = received.Rate() / sent.Rate();
    const size_t length = static_cast<size_t>(
        std::min<double>(kSearchSeconds * sent.Rate(), static_cast<double>(sent.Frames())));
    const int64_t start =
        std::max<int64_t>(0, sound - static_cast<int64_t>(sent.Rate() * kLeadSeconds));
    Planar s = StretchAtRate(sent, start, length, received.Rate());
    const double reach = settings.maxLatency * received.Rate();
    const double expected = static_cast<double>(start) * ratio;
    const int64_t from = static_cast<int64_t>(std::floor(expected - reach));
    const size_t span = static_cast<size_t>(std::ceil(2 * reach)) + s[0].size();
    Planar r;
    received.Read(from, span, r);
    // The correlations of every pair of channels, their magnitudes summed.
    std::vector<std::vector<std::vector<double>>> pairs = CrossCorrelations(s, r);
    std::vector<double> total;
    for (size_t i = 0; i < s.size(); ++i) {
        for (size_t j = 0; j < r.size(); ++j) {
            const std::vector<double>& c = pairs[i][j];
            if (total.empty()) total.assign(c.size(), 0.0);
            for (size_t k = 0; k < c.size(); ++k) total[k] += std::fabs(c[k]);
        }
    }
    // Lags that put SENT's stretch within the reach, in the correlation's indices.
    const size_t zero = s[0].size() - 1;
    const size_t lowest = zero;
    const size_t highest = zero + static_cast<size_t>(std::ceil(2 * reach)) + 1;
    Peak peak = HighestPeak(total, lowest, highest);
    // The best pair's correlation coefficient says whether anything lines up at all.
    double best = 0;
    std::vector<double> sentEnergy(s.size());
    for (size_t i = 0; i < s.size(); ++i) sentEnergy[i] = Energy(s[i]);
    std::vector<double> receivedEnergy(r.size());
    for (size_t j = 0; j < r.size(); ++j) {
        // Over the stretch SENT covers at that lag.
        const long at = static_cast<long>(peak.index) - static_cast<long>(zero);
        double sum = 0;
        for (size_t t = 0; t < s[0].size(); ++t) {
            long k = at + static_cast<long>(t);
            if (k >= 0 && k < static_cast<long>(r[j].size())) sum += Sq(r[j][k]);
        }
        receivedEnergy[j] = sum;
    }
    for (size_t j = 0; j < r.size(); ++j) {
        ChannelMatch match{static_cast<uint32_t>(j + 1), 1, 0, false, 0, 0, {}};
        double strongest = -1;
        for (size_t i = 0; i < s.size(); ++i) {
            double c = pairs[i][j][peak.index] /
                       std::sqrt(std::max(1e-300, sentEnergy[i] * receivedEnergy[j]));
            if (std::fabs(c) > strongest) {
                strongest = std::fabs(c);
                match.sent = static_cast<uint32_t>(i + 1);
                match.inverted = c < 0;
                match.correlation = std::fabs(c);
            }
        }
        best = std::max(best, strongest);
        placement.channels.push_back(match);
    }
    if (best < kLeastCorrelation) {
        placement.problem = Printed(
            "no alignment found: RECEIVED does not carry SENT within %g s either way; give "
            "--max-latency to search further",
            settings.maxLatency);
        return placement;
    }
    placement.found = true;
    placement.ambiguous = Ambiguous(total, peak, lowest, highest);
    placement.latency =
        static_cast<double>(from) + (peak.position - static_cast<double>(zero)) - expected;
    // One lag for the stretch lines its middle up best.
    placement.locatedAt = static_cast<double>(start) + static_cast<double>(length) / 2;
    for (size_t i = 0; i < s.size(); ++i) {
        for (size_t k = i + 1; k < s.size(); ++k) {
            double dot = 0;
            for (size_t t = 0; t < s[i].size(); ++t) dot += s[i][t] * s[k][t];
            double c = dot / std::sqrt(std::max(1e-300, sentEnergy[i] * sentEnergy[k]));
            if (std::fabs(c) > kAlike) {
                placement.alike.push_back(
                    {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(k + 1)});
            }
        }
    }
    return placement;
}

}  // namespace tool
