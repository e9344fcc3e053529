#include "compare/latency_search.h"

#include <algorithm>
#include <cmath>

#include "compare/correlation_peak.h"
#include "compare/lag_scan.h"
#include "signal/fft.h"
#include "util/text_format.h"

namespace tool {
namespace {

// How long a stretch of SENT the search looks at, and at most how many frames (4 s at 131 kHz):
// at 768 kHz a shorter stretch places it as well, in the memory a 48 kHz one takes.
constexpr double kSearchSeconds = 4;
constexpr double kShortestSearchSeconds = 0.25;
constexpr double kMostSearchFrames = 1 << 19;
// Where the stretch starts: this long before SENT's first sound, so that its onset is in it.
constexpr double kLeadSeconds = 0.01;
// A correlation coefficient below this says the two files have nothing in common.
constexpr double kLeastCorrelation = 0.3;
// Channels of each file the lag is searched with.
constexpr size_t kSearchChannels = 2;
// SENT channels this alike cannot be told apart in RECEIVED.
constexpr double kAlike = 0.9;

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

namespace {

// The `most` channels of `energy` with the most of it, in channel order.
std::vector<uint32_t> Strongest(const std::vector<double>& energy, size_t most) {
    std::vector<uint32_t> order(energy.size());
    for (uint32_t c = 0; c < order.size(); ++c) order[c] = c;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return energy[a] > energy[b]; });
    order.resize(std::min(most, order.size()));
    std::sort(order.begin(), order.end());
    return order;
}

// Each channel's energy over RECEIVED positions [first, last + length), read a block at a time.
std::vector<double> SpanEnergy(Recording& received, int64_t first, int64_t end) {
    std::vector<double> energy(received.Channels(), 0.0);
    constexpr size_t kBlock = 1 << 16;
    Planar block;
    for (int64_t at = std::max<int64_t>(0, first); at < end; at += kBlock) {
        received.Read(at, kBlock, block);
        for (size_t c = 0; c < block.size(); ++c) energy[c] += Energy(block[c]);
    }
    return energy;
}

}  // namespace

namespace {

// The search over `seconds` of SENT from its first sound.
Placement SearchWith(Recording& sent, Recording& received, const CompareSettings& settings,
                     int64_t sound, double seconds) {
    Placement placement;
    const double ratio = received.Rate() / sent.Rate();
    const size_t length = static_cast<size_t>(std::min<double>(
        {seconds * sent.Rate(), kMostSearchFrames, static_cast<double>(sent.Frames())}));
    const int64_t start =
        std::max<int64_t>(0, sound - static_cast<int64_t>(sent.Rate() * kLeadSeconds));
    Planar s = StretchAtRate(sent, start, length, received.Rate());
    const size_t stretch = s[0].size();
    const double reach = settings.maxLatency * received.Rate();
    const double expected = static_cast<double>(start) * ratio;
    // The RECEIVED positions SENT's stretch may stand at, within the reach and where it meets
    // RECEIVED at all: a reach longer than RECEIVED is clipped to it.
    const int64_t from = std::max<int64_t>(static_cast<int64_t>(std::floor(expected - reach)),
                                           -static_cast<int64_t>(stretch) + 1);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(std::floor(expected - reach)) +
                                             static_cast<int64_t>(std::ceil(2 * reach)),
                                         static_cast<int64_t>(received.Frames()) - 1);
    // The lag is found with the two strongest channels of each, which a swap or an inversion
    // does not hide; every pair is then matched at it.
    std::vector<double> sentEnergy(s.size());
    for (size_t i = 0; i < s.size(); ++i) sentEnergy[i] = Energy(s[i]);
    Planar searched;
    for (uint32_t i : Strongest(sentEnergy, kSearchChannels)) searched.push_back(s[i]);
    const std::vector<uint32_t> heard =
        Strongest(SpanEnergy(received, from, to + static_cast<int64_t>(stretch)), kSearchChannels);
    LagScan scan =
        ScanLags(searched, received, heard, from, to, static_cast<int64_t>(std::llround(expected)));
    if (!scan.found) {
        placement.problem = Printed(
            "no alignment found: RECEIVED does not carry SENT within %g s either way; give "
            "--max-latency to search further",
            settings.maxLatency);
        return placement;
    }
    // Every pair's correlation coefficient at that lag, over the stretch SENT covers there.
    Planar r;
    received.Read(scan.index, stretch, r);
    std::vector<double> receivedEnergy(r.size());
    for (size_t j = 0; j < r.size(); ++j) receivedEnergy[j] = Energy(r[j]);
    double best = 0;
    for (size_t j = 0; j < r.size(); ++j) {
        ChannelMatch match{static_cast<uint32_t>(j + 1), 1, 0, false, 0, 0, 0, {}};
        double strongest = -1;
        for (size_t i = 0; i < s.size(); ++i) {
            double dot = 0;
            for (size_t t = 0; t < stretch; ++t) dot += s[i][t] * r[j][t];
            double c = dot / std::sqrt(std::max(1e-300, sentEnergy[i] * receivedEnergy[j]));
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
    placement.ambiguous = scan.ambiguous;
    placement.latency = scan.position - expected;
    for (int64_t other : scan.others) {
        placement.alternatives.push_back(static_cast<double>(other) - expected);
    }
    // One lag for the stretch lines its middle up best.
    placement.locatedAt = static_cast<double>(start) + static_cast<double>(length) / 2;
    for (size_t i = 0; i < s.size(); ++i) {
        for (size_t k = i + 1; k < s.size(); ++k) {
            double dot = 0;
            for (size_t t = 0; t < stretch; ++t) dot += s[i][t] * s[k][t];
            double c = dot / std::sqrt(std::max(1e-300, sentEnergy[i] * sentEnergy[k]));
            if (std::fabs(c) > kAlike) {
                placement.alike.push_back(
                    {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(k + 1)});
            }
        }
    }
    return placement;
}

}  // namespace

Placement SearchLatency(Recording& sent, Recording& received, const CompareSettings& settings,
                        int64_t sound) {
    // A clock far off smears a long stretch's correlation, its ends a few samples apart from
    // where its middle lines up: where the long search finds nothing, shorter ones try.
    Placement placement;
    for (double seconds = kSearchSeconds; seconds >= kShortestSearchSeconds; seconds /= 4) {
        placement = SearchWith(sent, received, settings, sound, seconds);
        if (placement.found) break;
    }
    return placement;
}

double RateReceivedPlaysAt(Recording& sent, Recording& received, const CompareSettings& settings,
                           int64_t sound) {
    // The rates recorders run at, within twice or half the header's: a header written for one
    // of a family of rates (44.1 against 48 kHz, 96 against 48) or for a double rate. A match at
    // another rate must be clear, as a file played a few per cent off correlates in part with
    // itself over a short stretch; it is searched for in the longest stretch alone, which a
    // rate a little off smears, so that a pair with nothing in common costs little more.
    constexpr double kCommonRates[] = {8000,  11025, 16000, 22050, 24000,  32000,
                                       44100, 48000, 88200, 96000, 176400, 192000};
    constexpr double kClearMatch = 0.7;
    const double header = received.Rate();
    double best = 0, playedAt = 0;
    for (double rate : kCommonRates) {
        if (rate == header || rate < header / 2 || rate > header * 2) continue;
        received.TakeRateAs(rate);
        const Placement placement = SearchWith(sent, received, settings, sound, kSearchSeconds);
        received.TakeRateAs(header);
        if (!placement.found) continue;
        double strongest = 0;
        for (const ChannelMatch& match : placement.channels) {
            strongest = std::max(strongest, match.correlation);
        }
        if (strongest >= kClearMatch && strongest > best) {
            best = strongest;
            playedAt = rate;
        }
    }
    return playedAt;
}

}  // namespace tool
