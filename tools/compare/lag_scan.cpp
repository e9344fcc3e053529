#include "compare/lag_scan.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "compare/correlation_peak.h"
#include "signal/fft.h"

namespace tool {
namespace {

// Another peak this near the highest makes the placement ambiguous, outside the highest one's
// lobe, where the correlation stays above this part of its peak.
constexpr double kAmbiguousPeak = 0.9;
constexpr double kLobe = 0.5;
// Peaks this near the highest are tied with it: as high but for rounding (a millionth), as a steady
// tone's are one period after another.
constexpr double kTiedPeak = 0.999999;
// Local maxima kept before those too low to matter are dropped.
constexpr size_t kMostMaxima = 1024;
// Other placements nearly as good told to the caller, at most.
constexpr size_t kMostOthers = 16;

using Spectrum = std::vector<std::complex<double>>;

Spectrum Transform(const std::vector<double>& x, size_t n) {
    Spectrum f(n);
    for (size_t i = 0; i < x.size() && i < n; ++i) f[i] = x[i];
    Fft(f, false);
    return f;
}

}  // namespace

namespace {

// The summed correlation magnitudes at positions [from, from + count), directly.
std::vector<double> Around(const Planar& stretch, Recording& received,
                           const std::vector<uint32_t>& channels, int64_t from, size_t count) {
    const size_t length = stretch[0].size();
    std::vector<double> values(count, 0.0);
    std::vector<double> r;
    for (uint32_t j : channels) {
        received.ReadChannel(from, length + count, j, r);
        for (const std::vector<double>& s : stretch) {
            for (size_t k = 0; k < count; ++k) {
                double sum = 0;
                for (size_t t = 0; t < length; ++t) sum += s[t] * r[k + t];
                values[k] += std::fabs(sum);
            }
        }
    }
    return values;
}

using Maximum = std::pair<int64_t, double>;  // position, value

// The correlations of the stretch with a block of RECEIVED at a time, through transforms of n:
// each block correlates the stretch with n RECEIVED samples, which gives n - length + 1 lags.
class BlockCorrelation {
  public:
    BlockCorrelation(const Planar& stretch, size_t n) : n_(n), product_(n), r_(n) {
        for (const std::vector<double>& channel : stretch) sent_.push_back(Transform(channel, n));
    }

    // The summed correlation magnitudes at the `count` positions from RECEIVED's p0, into the
    // first `count` of `total`, which is zeroed.
    void Sum(Recording& received, const std::vector<uint32_t>& channels, int64_t p0, size_t count,
             std::vector<double>& total) {
        std::fill(total.begin(), total.end(), 0.0);
        for (uint32_t j : channels) {
            received.ReadChannel(p0, n_, j, block_);
            for (size_t k = 0; k < n_; ++k) r_[k] = block_[k];
            Fft(r_, false);
            for (const Spectrum& s : sent_) {
                for (size_t k = 0; k < n_; ++k) product_[k] = std::conj(s[k]) * r_[k];
                Fft(product_, true);
                for (size_t k = 0; k < count; ++k) total[k] += std::fabs(product_[k].real());
            }
        }
    }

  private:
    size_t n_;
    std::vector<Spectrum> sent_;
    Spectrum product_;
    Spectrum r_;
    std::vector<double> block_;
};

// The scan as it goes from block to block.
struct Search {
    LagScan scan;
    std::vector<double> best;  // the block holding the highest value so far
    int64_t bestFirst = 0;
    std::vector<Maximum> maxima;
};

// Block p0's local maxima, where they may matter. Only maxima near the highest so far can be
// near the highest of all, and a plateau is one maximum, at its start: a RECEIVED silent for
// minutes before SENT once made every lag of the silence a maximum, hundreds of megabytes of them.
void KeepMaxima(const std::vector<double>& total, int64_t p0, size_t count, Search& search) {
    const double floor = kAmbiguousPeak * search.scan.value;
    std::vector<Maximum>& maxima = search.maxima;
    for (size_t k = 1; k + 1 < count; ++k) {
        if (total[k] >= floor && total[k] > total[k - 1] && total[k] >= total[k + 1]) {
            maxima.push_back({p0 + static_cast<int64_t>(k), total[k]});
        }
    }
    if (maxima.size() > kMostMaxima) {
        maxima.erase(std::remove_if(maxima.begin(), maxima.end(),
                                    [floor](const auto& m) { return m.second < floor; }),
                     maxima.end());
    }
}

// Block p0's `count` summed correlations taken into the search: its highest, where it is the
// highest so far, and its maxima.
void TakeBlock(const std::vector<double>& total, int64_t p0, size_t count, Search& search) {
    size_t highest = 0;
    for (size_t k = 0; k < count; ++k) {
        if (total[k] > total[highest]) highest = k;
    }
    LagScan& scan = search.scan;
    if (!scan.found || total[highest] > scan.value) {
        scan.found = true;
        scan.value = total[highest];
        scan.index = p0 + static_cast<int64_t>(highest);
        search.best.assign(total.begin(), total.begin() + static_cast<long>(count));
        search.bestFirst = p0;
    }
    KeepMaxima(total, p0, count, search);
}

// The peak between the samples, from the block that holds it; then any other local maximum
// nearly as high outside the peak's lobe.
std::vector<Maximum> PlaceHighest(Search& search) {
    LagScan& scan = search.scan;
    const std::vector<double>& best = search.best;
    const size_t at = static_cast<size_t>(scan.index - search.bestFirst);
    Peak peak = HighestPeak(best, at, at + 1);
    scan.position = static_cast<double>(search.bestFirst) + peak.position;
    size_t left = at;
    while (left > 0 && best[left - 1] >= kLobe * scan.value) --left;
    size_t right = at;
    while (right + 1 < best.size() && best[right + 1] >= kLobe * scan.value) ++right;
    std::vector<Maximum> others;
    for (const auto& [position, value] : search.maxima) {
        const bool inLobe = position >= search.bestFirst + static_cast<int64_t>(left) &&
                            position <= search.bestFirst + static_cast<int64_t>(right);
        if (!inLobe && value >= kAmbiguousPeak * scan.value) others.push_back({position, value});
    }
    return others;
}

// The other placements nearly as high told, the highest of them first, as a steady tone has
// one a period after another.
void TellOthers(std::vector<Maximum> others, LagScan& scan) {
    scan.ambiguous = !others.empty();
    std::stable_sort(others.begin(), others.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (others.size() > kMostOthers) others.resize(kMostOthers);
    for (const auto& other : others) scan.others.push_back(other.first);
}

// Peaks tied with the highest explain RECEIVED as well: the nearest to `prefer` is taken,
// placed between samples from the correlation around it.
void PreferNearest(const Planar& stretch, Recording& received,
                   const std::vector<uint32_t>& channels, int64_t prefer, Search& search) {
    LagScan& scan = search.scan;
    int64_t chosen = scan.index;
    for (const auto& [position, value] : search.maxima) {
        if (value >= kTiedPeak * scan.value &&
            std::llabs(position - prefer) < std::llabs(chosen - prefer)) {
            chosen = position;
        }
    }
    if (chosen == scan.index) return;
    constexpr int64_t kReach = 32;
    std::replace(scan.others.begin(), scan.others.end(), chosen, scan.index);
    std::vector<double> around =
        Around(stretch, received, channels, chosen - kReach, 2 * kReach + 1);
    Peak near = HighestPeak(around, kReach, kReach + 1);
    scan.index = chosen;
    scan.value = near.value;
    scan.position = static_cast<double>(chosen - kReach) + near.position;
}

}  // namespace

LagScan ScanLags(const Planar& stretch, Recording& received, const std::vector<uint32_t>& channels,
                 int64_t first, int64_t last, int64_t prefer) {
    if (stretch.empty() || stretch[0].empty() || channels.empty() || last < first) {
        return LagScan();
    }
    const size_t length = stretch[0].size();
    const size_t n = PowerOfTwoAtLeast(2 * length);
    const size_t lags = n - length + 1;
    BlockCorrelation correlation(stretch, n);
    Search search;
    std::vector<double> total(lags);
    for (int64_t p0 = first; p0 <= last; p0 += static_cast<int64_t>(lags)) {
        const size_t count =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(lags), last - p0 + 1));
        correlation.Sum(received, channels, p0, count, total);
        TakeBlock(total, p0, count, search);
    }
    TellOthers(PlaceHighest(search), search.scan);
    if (search.scan.ambiguous) PreferNearest(stretch, received, channels, prefer, search);
    return search.scan;
}

}  // namespace tool
