#include "compare/latency_search.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "compare/correlation_peak.h"
#include "compare/lag_drift_search.h"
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
// A drift the settings allow that moves the stretch's ends by less than this many samples from
// its middle is not searched for; one found so is not taken. The first scan's smeared peak may
// stand this many samples beyond the smear from the true lag: a few periods of a low tone.
constexpr double kLeastSmear = 0.5;
constexpr double kPeriodsOff = 256;
// A stretch correlating below this at one clock is scanned at other drifts as well, close enough
// that one of them leaves at most this many samples of smear at its ends.
constexpr double kClearAtOneClock = 0.9;
constexpr double kCoarseSmearSamples = 16;
// The drift searched with the lag is known to within this part of the most the settings allow:
// its step moves the stretch's ends by a quarter of a sample, and a filter's delay may differ
// from one tone to the next.
constexpr double kDriftDoubt = 0.05;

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

// RECEIVED frames read at a time where its channels are matched to the stretch's.
constexpr size_t kMatchedPiece = 1 << 14;

// What a scan places the stretch with: SENT's strongest channels and RECEIVED's.
struct Scanned {
    // The stretch, every channel, at RECEIVED's rate times 1 + the drift: shared by the copies a
    // search keeps of a scan, as it is the largest thing the search holds.
    std::shared_ptr<const Planar> s;
    std::vector<double> energy;
    LagScan scan;
};

// The stretch from SENT frame `start` at `rate`, scanned over RECEIVED positions [from, to].
Scanned ScanStretch(Recording& sent, Recording& received, int64_t start, size_t length, double rate,
                    int64_t from, int64_t to, int64_t prefer) {
    Scanned out;
    out.s = std::make_shared<const Planar>(StretchAtRate(sent, start, length, rate));
    for (const std::vector<double>& channel : *out.s) out.energy.push_back(Energy(channel));
    // The lag is found with the two strongest channels of each, which a swap or an inversion
    // does not hide; every pair is then matched at it.
    Planar searched;
    for (uint32_t i : Strongest(out.energy, kSearchChannels)) searched.push_back((*out.s)[i]);
    const std::vector<uint32_t> heard = Strongest(
        SpanEnergy(received, from, to + static_cast<int64_t>((*out.s)[0].size())), kSearchChannels);
    out.scan = ScanLags(searched, received, heard, from, to, prefer);
    return out;
}

// Every RECEIVED channel matched to the SENT channel it correlates with best at `index`, over
// the stretch SENT covers there; `best` the highest correlation.
std::vector<ChannelMatch> MatchAt(const Scanned& scanned, Recording& received, int64_t index,
                                  double& best) {
    const Planar& s = *scanned.s;
    const size_t stretch = s[0].size();
    const size_t heard = received.Channels();
    // RECEIVED's stretch a piece at a time, each sum still taken frame by frame in order: every
    // channel of it at once would hold as much again as SENT's stretch does.
    std::vector<double> energies(heard, 0.0), dots(heard * s.size(), 0.0);
    Planar r;
    for (size_t done = 0; done < stretch; done += kMatchedPiece) {
        const size_t count = std::min(kMatchedPiece, stretch - done);
        received.Read(index + static_cast<int64_t>(done), count, r);
        for (size_t j = 0; j < heard; ++j) {
            for (size_t t = 0; t < count; ++t) energies[j] += r[j][t] * r[j][t];
            for (size_t i = 0; i < s.size(); ++i) {
                double& dot = dots[j * s.size() + i];
                for (size_t t = 0; t < count; ++t) dot += s[i][done + t] * r[j][t];
            }
        }
    }
    std::vector<ChannelMatch> channels;
    best = 0;
    for (size_t j = 0; j < heard; ++j) {
        const double energy = energies[j];
        ChannelMatch match{static_cast<uint32_t>(j + 1), 1, 0, false, 0, 0, 0, {}};
        double strongest = -1;
        for (size_t i = 0; i < s.size(); ++i) {
            const double dot = dots[j * s.size() + i];
            double c = dot / std::sqrt(std::max(1e-300, scanned.energy[i] * energy));
            if (std::fabs(c) > strongest) {
                strongest = std::fabs(c);
                match.sent = static_cast<uint32_t>(i + 1);
                match.inverted = c < 0;
                match.correlation = std::fabs(c);
            }
        }
        best = std::max(best, strongest);
        channels.push_back(match);
    }
    return channels;
}

// The SENT channels of the stretch too alike to be told apart.
std::vector<std::pair<uint32_t, uint32_t>> AlikeIn(const Scanned& scanned) {
    const Planar& s = *scanned.s;
    std::vector<std::pair<uint32_t, uint32_t>> alike;
    for (size_t i = 0; i < s.size(); ++i) {
        for (size_t k = i + 1; k < s.size(); ++k) {
            double dot = 0;
            for (size_t t = 0; t < s[0].size(); ++t) dot += s[i][t] * s[k][t];
            double c = dot / std::sqrt(std::max(1e-300, scanned.energy[i] * scanned.energy[k]));
            if (std::fabs(c) > kAlike) {
                alike.push_back({static_cast<uint32_t>(i + 1), static_cast<uint32_t>(k + 1)});
            }
        }
    }
    return alike;
}

// A stretch scanned at one drift, and RECEIVED's channels matched at its peak.
struct LinedUp {
    Scanned scanned;
    std::vector<ChannelMatch> channels;
    double best = 0;   // the best matched pair's correlation
    double drift = 0;  // RECEIVED's clock against SENT's less one, as the stretch was read at
};

// Where the stretch stands in RECEIVED, read at `drift`.
LinedUp LineUpAt(Recording& sent, Recording& received, int64_t start, size_t length, double drift,
                 int64_t from, int64_t to, int64_t prefer) {
    LinedUp at;
    at.drift = drift;
    at.scanned =
        ScanStretch(sent, received, start, length, received.Rate() * (1 + drift), from, to, prefer);
    if (at.scanned.scan.found) {
        at.channels = MatchAt(at.scanned, received, at.scanned.scan.index, at.best);
    }
    return at;
}

// The drift left in `at` that its best matched pair's blocks line up at, within `most` either
// way (compare/lag_drift_search.h), or 0 where it smears the stretch by less than a sample.
double DriftLeftIn(const LinedUp& at, Recording& received, double most) {
    const double half = static_cast<double>((*at.scanned.s)[0].size()) / 2;
    const ChannelMatch pair = BestMatch(at.channels);
    const LagDrift joint =
        SearchLagAndDrift((*at.scanned.s)[pair.sent - 1], received, pair.received - 1,
                          at.scanned.scan.position, most * half + kPeriodsOff, most);
    if (!joint.found || std::fabs(joint.drift) * half < kLeastSmear) return 0;
    return joint.drift;
}

// `at` made exact: the drift left in it found by its blocks, within `most` of its own, and the
// stretch scanned again there, which no longer smears its peak; `at` itself where that does not
// line it up better.
LinedUp Refined(Recording& sent, Recording& received, const LinedUp& at, int64_t start,
                size_t length, double most, int64_t from, int64_t to, int64_t prefer) {
    const double d = DriftLeftIn(at, received, most);
    if (d == 0) return at;
    LinedUp again =
        LineUpAt(sent, received, start, length, (1 + at.drift) * (1 + d) - 1, from, to, prefer);
    return again.best > at.best ? again : at;
}

// The stretch lined up at the lag and the drift that line it up best. A clock far off smears a
// long stretch's correlation, and a sustained chord's smeared peak may stand seconds from its
// place: where one clock does not line the stretch up clearly, it is scanned at drifts close
// enough together that one of them smears it by a few samples at most. One clock and the best of
// the others are each made exact by their blocks, and the one that then lines the stretch up
// best is taken: a smeared peak may stand highest at a drift far from the clocks'.
LinedUp LineUpStretch(Recording& sent, Recording& received, const CompareSettings& settings,
                      int64_t start, size_t length, int64_t from, int64_t to, int64_t prefer,
                      bool& searched, LinedUp& one) {
    one = LineUpAt(sent, received, start, length, 0, from, to, prefer);
    const double most = settings.maxDriftPpm * 1e-6;
    const double half = static_cast<double>(length) * received.Rate() / sent.Rate() / 2;
    searched = most * half >= kLeastSmear;
    if (!one.scanned.scan.found || !searched) return one;
    LinedUp best = Refined(sent, received, one, start, length, most, from, to, prefer);
    if (one.best >= kClearAtOneClock && !one.scanned.scan.ambiguous) return best;
    const double step = 2 * kCoarseSmearSamples / half;
    LinedUp other;
    for (double drift = -std::floor(most / step) * step; drift <= most; drift += step) {
        if (std::fabs(drift) < step / 2) continue;
        LinedUp at = LineUpAt(sent, received, start, length, drift, from, to, prefer);
        if (at.best > other.best) other = std::move(at);
    }
    if (other.scanned.scan.found) {
        LinedUp exact = Refined(sent, received, other, start, length, step, from, to, prefer);
        if (exact.best > best.best) best = std::move(exact);
    }
    return best;
}

const char* const kNotFound =
    "no alignment found: RECEIVED does not carry SENT within %g s either way; give "
    "--max-latency to search further";

// The placement the stretch from SENT frame `start` lined up as gives, the drift it was read at
// known to within `doubt`; not found where its best pair correlates too little.
Placement PlacementOf(const LinedUp& lined, Recording& sent, Recording& received, int64_t start,
                      size_t length, double doubt) {
    Placement placement;
    const Scanned& scanned = lined.scanned;
    placement.channels = lined.channels;
    placement.drift = lined.drift;
    placement.driftDoubt = doubt;
    if (!scanned.scan.found || lined.best < kLeastCorrelation) return placement;
    const double ratio = received.Rate() / sent.Rate();
    const LagScan& scan = scanned.scan;
    placement.found = true;
    placement.ambiguous = scan.ambiguous;
    // One lag for the stretch lines its middle up best; the latency is where SENT's first frame
    // would stand on one clock from there, as the track follows on from the middle.
    placement.locatedAt = static_cast<double>(start) + static_cast<double>(length) / 2;
    const double toMiddle =
        (placement.locatedAt - static_cast<double>(start)) * ratio * (1 + placement.drift) -
        placement.locatedAt * ratio;
    placement.latency = scan.position + toMiddle;
    for (int64_t other : scan.others) {
        placement.alternatives.push_back(static_cast<double>(other) + toMiddle);
    }
    placement.alike = AlikeIn(scanned);
    return placement;
}

// The search over `seconds` of SENT from its first sound.
Placement SearchWith(Recording& sent, Recording& received, const CompareSettings& settings,
                     int64_t sound, double seconds) {
    const double ratio = received.Rate() / sent.Rate();
    const size_t length = static_cast<size_t>(std::min<double>(
        {seconds * sent.Rate(), kMostSearchFrames, static_cast<double>(sent.Frames())}));
    const int64_t start =
        std::max<int64_t>(0, sound - static_cast<int64_t>(sent.Rate() * kLeadSeconds));
    const auto stretch = static_cast<int64_t>(std::ceil(static_cast<double>(length) * ratio));
    const double reach = settings.maxLatency * received.Rate();
    const double expected = static_cast<double>(start) * ratio;
    // The RECEIVED positions SENT's stretch may stand at, within the reach and where it meets
    // RECEIVED at all: a reach longer than RECEIVED is clipped to it.
    const int64_t from =
        std::max<int64_t>(static_cast<int64_t>(std::floor(expected - reach)), -stretch + 1);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(std::floor(expected - reach)) +
                                             static_cast<int64_t>(std::ceil(2 * reach)),
                                         static_cast<int64_t>(received.Frames()) - 1);
    const auto prefer = static_cast<int64_t>(std::llround(expected));
    bool searched = false;
    LinedUp one;
    const LinedUp lined =
        LineUpStretch(sent, received, settings, start, length, from, to, prefer, searched, one);
    const double most = settings.maxDriftPpm * 1e-6;
    Placement placement =
        PlacementOf(lined, sent, received, start, length, searched ? most * kDriftDoubt : most);
    if (searched) {
        placement.driftStep = DriftStep(static_cast<size_t>(stretch));
    }
    if (!placement.found) {
        placement.problem = Printed(kNotFound, settings.maxLatency);
    } else if (lined.drift != 0) {
        placement.atOneClock.push_back(PlacementOf(one, sent, received, start, length, most));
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

ChannelMatch BestMatch(const std::vector<ChannelMatch>& channels) {
    return *std::max_element(
        channels.begin(), channels.end(),
        [](const ChannelMatch& a, const ChannelMatch& b) { return a.correlation < b.correlation; });
}

std::string Described(const Placement& placement) {
    std::string found = Printed("SENT's first sample at RECEIVED's %.2f%s", placement.latency,
                                placement.ambiguous ? " (ambiguous: SENT is periodic)" : "");
    if (placement.drift != 0) {
        found += Printed(", its stretch lined up at a drift of %+.1f ppm", placement.drift * 1e6);
    }
    for (const ChannelMatch& match : placement.channels) {
        found += Printed("; RECEIVED %u carries SENT %u at a correlation of %.3f", match.received,
                         match.sent, match.correlation);
    }
    return found;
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
    // At one clock: a rate a few per cent off is no clock's drift, and a drift searched at every
    // rate would make a pair with nothing in common cost ten times as much.
    CompareSettings oneClock = settings;
    oneClock.maxDriftPpm = 0;
    double best = 0, playedAt = 0;
    for (double rate : kCommonRates) {
        if (rate == header || rate < header / 2 || rate > header * 2) continue;
        received.TakeRateAs(rate);
        const Placement placement = SearchWith(sent, received, oneClock, sound, kSearchSeconds);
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
