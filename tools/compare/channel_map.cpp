#include "compare/channel_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "compare/aligned_stream.h"
#include "compare/response_fit.h"
#include "signal/spectral_fit.h"
#include "util/text_format.h"

namespace tool {
namespace {

// The stretch each correlation is read over.
constexpr double kCellSeconds = 1;
// Another SENT channel is carried instead only where it correlates this much better (in the
// correlation's magnitude, as a filter may invert): SENT channels alike or nearly so correlate
// as well with either, and the first search's choice stands between them. Or where the best
// single gain from it leaves a tenth as much of RECEIVED unexplained (1 - c^2): two SENT
// channels that correlate above 0.99 may still explain RECEIVED 100 dB apart, one to its last
// bit and the other only to 20 dB, and a tenth is a difference no filter or codec makes between
// channels that alike.
constexpr double kClearlyBetter = 0.1;
constexpr double kClearlyLessLeft = 0.1;
// Nor where it correlates less than this: a filter that turns the phase of most of the
// material's energy (a high-pass below a bass line) leaves every correlation low, and the
// better of two low ones says nothing.
constexpr double kLeastCarried = 0.7;
// A RECEIVED channel whose energy in a stretch is this far below its mean (60 dB), where its SENT
// channel's is not, carries nothing there.
constexpr double kSilentBelowMean = 1e-6;

// SENT channels alike in the stretch the first search read are alike only where they correlate
// this well over the whole file: a mono intro is not a mono file.
constexpr double kAlike = 0.9;

// Where correlations cannot settle which SENT channel a RECEIVED channel carries (each is low
// through a filter that turns the phase, or SENT's channels are alike), it carries the one that
// the best filter from it leaves the least of, where that is 1 dB less than the first choice
// leaves: told over the whole compared file, an estimate from that many windows is good to a few
// per cent, and channels truly alike leave the same.
constexpr double kLessLeftThrough = 0.794;
// The SENT channels weighed for each such RECEIVED channel: those it correlates best with.
constexpr size_t kMostWeighed = 8;

// One stretch's sums: RECEIVED j times SENT i, each one's energy, and each pair of SENT channels
// the first search took for alike, multiplied.
struct CellSums {
    std::vector<double> alikeCrossed;  // in the order of the comparison's `alike`
    std::vector<double> crossed;       // j * sentChannels + i
    std::vector<double> sentEnergy;
    std::vector<double> receivedEnergy;
};

double Correlation(const CellSums& c, size_t j, size_t i, size_t sentChannels) {
    const double energy = c.sentEnergy[i] * c.receivedEnergy[j];
    return energy > 0 ? c.crossed[j * sentChannels + i] / std::sqrt(energy) : 0;
}

// The SENT channel (from 0) RECEIVED j carries best in `c`: `kept` unless another is clearly
// better and well correlated.
size_t Carried(const CellSums& c, size_t j, size_t kept, size_t sentChannels) {
    auto left = [](double score) { return (1 - score) * (1 + score); };
    size_t best = kept;
    const double keptScore = std::fabs(Correlation(c, j, kept, sentChannels));
    double bestScore = keptScore + kClearlyBetter;
    double bestLeft = kClearlyLessLeft * left(keptScore);
    for (size_t i = 0; i < sentChannels; ++i) {
        const double score = std::fabs(Correlation(c, j, i, sentChannels));
        if (score >= kLeastCarried && (score > bestScore || left(score) < bestLeft)) {
            best = i;
            bestScore = score;
            bestLeft = kClearlyLessLeft * left(score);
        }
    }
    return best;
}

void Add(CellSums& into, const CellSums& c) {
    if (into.crossed.empty()) {
        into = c;
        return;
    }
    for (size_t k = 0; k < c.crossed.size(); ++k) into.crossed[k] += c.crossed[k];
    for (size_t k = 0; k < c.alikeCrossed.size(); ++k) into.alikeCrossed[k] += c.alikeCrossed[k];
    for (size_t k = 0; k < c.sentEnergy.size(); ++k) into.sentEnergy[k] += c.sentEnergy[k];
    for (size_t k = 0; k < c.receivedEnergy.size(); ++k) {
        into.receivedEnergy[k] += c.receivedEnergy[k];
    }
}

std::map<int64_t, CellSums> SumCells(Recording& sent, Recording& received,
                                     const Comparison& result) {
    const size_t sentChannels = sent.Channels(), receivedChannels = received.Channels();
    const auto cell = static_cast<int64_t>(std::max(1.0, kCellSeconds * sent.Rate()));
    std::map<int64_t, CellSums> cells;
    for (const Segment& segment : FitStretches(result, sent.Rate())) {
        int64_t at = segment.first;
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.RunEvery([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            for (size_t t = 0; t < frames;) {
                const int64_t index = (at + static_cast<int64_t>(t)) / cell;
                const size_t take = static_cast<size_t>(
                    std::min<int64_t>(static_cast<int64_t>(frames - t),
                                      (index + 1) * cell - at - static_cast<int64_t>(t)));
                CellSums& c = cells[index];
                if (c.crossed.empty()) {
                    c.crossed.assign(sentChannels * receivedChannels, 0.0);
                    c.sentEnergy.assign(sentChannels, 0.0);
                    c.receivedEnergy.assign(receivedChannels, 0.0);
                    c.alikeCrossed.assign(result.alike.size(), 0.0);
                }
                for (size_t k = 0; k < result.alike.size(); ++k) {
                    const double* a = &s[result.alike[k].first - 1][margin + t];
                    const double* b = &s[result.alike[k].second - 1][margin + t];
                    double crossed = 0;
                    for (size_t n = 0; n < take; ++n) crossed += a[n] * b[n];
                    c.alikeCrossed[k] += crossed;
                }
                for (size_t i = 0; i < sentChannels; ++i) {
                    const double* x = &s[i][margin + t];
                    double energy = 0;
                    for (size_t n = 0; n < take; ++n) energy += x[n] * x[n];
                    c.sentEnergy[i] += energy;
                }
                for (size_t j = 0; j < receivedChannels; ++j) {
                    const double* y = &r[j][t];
                    double energy = 0;
                    for (size_t n = 0; n < take; ++n) energy += y[n] * y[n];
                    c.receivedEnergy[j] += energy;
                    for (size_t i = 0; i < sentChannels; ++i) {
                        const double* x = &s[i][margin + t];
                        double crossed = 0;
                        for (size_t n = 0; n < take; ++n) crossed += x[n] * y[n];
                        c.crossed[j * sentChannels + i] += crossed;
                    }
                }
                t += take;
            }
            at += static_cast<int64_t>(frames);
        });
    }
    return cells;
}

// RECEIVED channels whose SENT channel the correlations leave in doubt: carried at a low
// correlation, or alike another SENT channel.
std::vector<size_t> Doubted(const CellSums& whole, const std::vector<size_t>& carried,
                            const std::vector<std::pair<uint32_t, uint32_t>>& alike,
                            size_t sentChannels) {
    std::vector<size_t> doubted;
    for (size_t j = 0; j < carried.size(); ++j) {
        bool inAlike = false;
        for (const auto& [a, b] : alike) inAlike |= a == carried[j] + 1 || b == carried[j] + 1;
        if (inAlike || std::fabs(Correlation(whole, j, carried[j], sentChannels)) < kLeastCarried) {
            doubted.push_back(j);
        }
    }
    return doubted;
}

// The SENT channels weighed for RECEIVED j: the kMostWeighed it correlates best with, and the one
// it carries so far.
std::vector<size_t> Weighed(const CellSums& whole, size_t j, size_t carried, size_t sentChannels) {
    std::vector<size_t> order(sentChannels);
    for (size_t i = 0; i < sentChannels; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::fabs(Correlation(whole, j, a, sentChannels)) >
               std::fabs(Correlation(whole, j, b, sentChannels));
    });
    order.resize(std::min(order.size(), kMostWeighed));
    if (std::find(order.begin(), order.end(), carried) == order.end()) order.back() = carried;
    return order;
}

// For each doubted RECEIVED channel, each SENT channel weighed and the share of RECEIVED the best
// filter from it leaves (signal/spectral_fit.h), over what the short fit reads.
using LeftBySent = std::map<size_t, double>;
std::vector<LeftBySent> LeftThroughBestFilter(Recording& sent, Recording& received,
                                              const Comparison& result, const CellSums& whole,
                                              const std::vector<size_t>& doubted,
                                              const std::vector<size_t>& carried) {
    std::vector<size_t> sources;  // SENT channels weighed, in the fit's order
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t d = 0; d < doubted.size(); ++d) {
        for (size_t i : Weighed(whole, doubted[d], carried[doubted[d]], sent.Channels())) {
            auto at = std::find(sources.begin(), sources.end(), i);
            if (at == sources.end()) at = sources.insert(sources.end(), i);
            pairs.push_back({d, static_cast<size_t>(at - sources.begin())});
        }
    }
    SpectralFit fit(sources.size(), doubted.size(), pairs);
    std::vector<const double*> x(sources.size()), y(doubted.size());
    for (const Segment& segment : FitStretches(result, sent.Rate())) {
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.RunEvery([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            for (size_t k = 0; k < sources.size(); ++k) x[k] = &s[sources[k]][margin];
            for (size_t d = 0; d < doubted.size(); ++d) y[d] = r[doubted[d]].data();
            fit.Add(x, y, frames);
        });
        fit.EndStream();
    }
    std::vector<LeftBySent> left(doubted.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        left[pairs[k].first][sources[pairs[k].second]] = fit.Left(k);
    }
    return left;
}

// Each doubted RECEIVED channel carries the SENT channel the best filter leaves the least of,
// where that is clearly less than what it carried leaves; SENT channels alike in their
// correlation are told apart where the one carried leaves clearly less than the other.
void CarriedThroughFilter(Recording& sent, Recording& received, Comparison& result,
                          const CellSums& whole, const std::vector<size_t>& doubted,
                          std::vector<size_t>& carried) {
    const std::vector<LeftBySent> left =
        LeftThroughBestFilter(sent, received, result, whole, doubted, carried);
    for (size_t d = 0; d < doubted.size(); ++d) {
        const size_t j = doubted[d];
        const LeftBySent& by = left[d];
        const auto best = std::min_element(
            by.begin(), by.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        const double keptLeft = by.at(carried[j]);
        const bool moved = best->first != carried[j] && best->second < kLessLeftThrough * keptLeft;
        result.decisions.push_back(
            {"channel map",
             Printed("through the best filter, SENT %zu leaves %.3g of RECEIVED %zu and SENT %zu "
                     "%.3g: %s",
                     carried[j] + 1, keptLeft, j + 1, best->first + 1, best->second,
                     moved ? "carried instead" : "kept")});
        if (moved) carried[j] = best->first;
        const double carriedLeft = by.at(carried[j]);
        auto apart = [&](const std::pair<uint32_t, uint32_t>& pair) {
            const size_t other = pair.first == carried[j] + 1    ? pair.second - 1
                                 : pair.second == carried[j] + 1 ? pair.first - 1
                                                                 : carried[j];
            const auto weighed = by.find(other);
            return other != carried[j] && weighed != by.end() &&
                   carriedLeft < kLessLeftThrough * weighed->second;
        };
        result.alike.erase(std::remove_if(result.alike.begin(), result.alike.end(), apart),
                           result.alike.end());
    }
}

// The pairs of SENT channels the first search took for alike that correlate as alike over the
// whole file; each pair told apart is told as a decision.
std::vector<std::pair<uint32_t, uint32_t>> AlikeOverFile(const CellSums& whole,
                                                         Comparison& result) {
    std::vector<std::pair<uint32_t, uint32_t>> alike;
    for (size_t k = 0; k < result.alike.size(); ++k) {
        const auto [a, b] = result.alike[k];
        const double energy = whole.sentEnergy[a - 1] * whole.sentEnergy[b - 1];
        const double c = energy > 0 ? whole.alikeCrossed[k] / std::sqrt(energy) : 1;
        if (std::fabs(c) > kAlike) {
            alike.push_back(result.alike[k]);
        } else {
            result.decisions.push_back(
                {"channel map", Printed("SENT %u and %u, alike where the search read them, "
                                        "correlate at %.3f over the file: told apart",
                                        a, b, c)});
        }
    }
    return alike;
}

// The SENT channel (from 0) each RECEIVED channel carries best over the file, by the
// correlations alone.
std::vector<size_t> CarriedOverFile(const CellSums& whole, const Comparison& result,
                                    size_t sentChannels) {
    std::vector<size_t> carriedBest(result.channels.size());
    for (size_t j = 0; j < result.channels.size(); ++j) {
        carriedBest[j] = Carried(whole, j, result.channels[j].sent - 1, sentChannels);
    }
    return carriedBest;
}

// RECEIVED j's runs of seconds that carry the same SENT channel, 0 where RECEIVED is silent,
// added to `result`'s channel map; `carried` is the SENT channel (from 0) it carries over the
// file.
void MapRuns(const std::map<int64_t, CellSums>& cells, const CellSums& whole, size_t j,
             size_t carried, size_t sentChannels, Comparison& result) {
    const ChannelMatch& match = result.channels[j];
    const double mean =
        whole.receivedEnergy[j] / static_cast<double>(std::max<size_t>(1, cells.size()));
    MapStretch run{0, 0, match.received, 0, 0};
    CellSums runSums;
    auto close = [&] {
        if (run.endSeconds <= run.startSeconds) return;
        run.correlation = run.sent > 0 ? Correlation(runSums, j, run.sent - 1, sentChannels) : 0;
        result.channelMap.push_back(run);
    };
    const double sentMean =
        whole.sentEnergy[carried] / static_cast<double>(std::max<size_t>(1, cells.size()));
    for (const auto& [index, c] : cells) {
        // Silent where SENT's channel has sound; where both are silent, nothing changed.
        const bool silent = c.receivedEnergy[j] < kSilentBelowMean * mean &&
                            c.sentEnergy[carried] >= kSilentBelowMean * sentMean;
        const uint32_t now =
            silent ? 0 : static_cast<uint32_t>(Carried(c, j, carried, sentChannels) + 1);
        const double from = static_cast<double>(index) * kCellSeconds;
        // A long file is read a second in so many (compare/response_fit.h): a run goes on
        // across the seconds between.
        if (now != run.sent) {
            close();
            run = {from, from, match.received, now, 0};
            runSums = CellSums();
        }
        run.endSeconds = from + kCellSeconds;
        Add(runSums, c);
    }
    close();
}

}  // namespace

void MapChannels(Recording& sent, Recording& received, Comparison& result) {
    const std::map<int64_t, CellSums> cells = SumCells(sent, received, result);
    if (cells.empty()) return;
    const size_t sentChannels = sent.Channels();
    CellSums whole;
    for (const auto& [index, c] : cells) Add(whole, c);
    const std::vector<std::pair<uint32_t, uint32_t>> alike = AlikeOverFile(whole, result);
    result.alike = alike;
    std::vector<size_t> carriedBest = CarriedOverFile(whole, result, sentChannels);
    const std::vector<size_t> doubted = Doubted(whole, carriedBest, alike, sentChannels);
    if (!doubted.empty()) {
        CarriedThroughFilter(sent, received, result, whole, doubted, carriedBest);
    }
    result.channelMap.clear();
    for (size_t j = 0; j < result.channels.size(); ++j) {
        result.channels[j].sent = static_cast<uint32_t>(carriedBest[j] + 1);
        MapRuns(cells, whole, j, carriedBest[j], sentChannels, result);
    }
}

}  // namespace tool
