#include "signal/long_fir_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "signal/cholesky.h"
#include "util/numbers.h"

namespace tool {
namespace {

using Complex = std::complex<double>;

Complex Times(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Solves T x = y for the symmetric Toeplitz T whose first row is `row`, by Levinson's
// recursion: the fit's normal equations in the square of their size, not its cube.
std::vector<double> SolveToeplitz(const std::vector<double>& row, const std::vector<double>& y) {
    const size_t n = row.size();
    std::vector<double> forward{1 / row[0]}, next, x{y[0] / row[0]};
    forward.reserve(n);
    x.reserve(n);
    for (size_t m = 1; m < n; ++m) {
        double error = 0;
        for (size_t i = 0; i < m; ++i) error += row[m - i] * forward[i];
        // The backward vector is the forward one reversed, T being symmetric.
        const double scale = 1 / (1 - error * error);
        next.assign(m + 1, 0.0);
        for (size_t i = 0; i <= m; ++i) {
            const double f = i < m ? forward[i] : 0;
            const double b = i > 0 ? forward[m - i] : 0;
            next[i] = (f - error * b) * scale;
        }
        forward.swap(next);
        double left = y[m];
        for (size_t i = 0; i < m; ++i) left -= row[m - i] * x[i];
        x.push_back(0);
        for (size_t i = 0; i <= m; ++i) x[i] += left * forward[m - i];
    }
    return x;
}

}  // namespace

LongFirFit::LongFirFit()
    : plan_(kSize), crossSpectrum_(kSize / 2 + 1), autoSpectrum_(kSize / 2 + 1), both_(kSize) {}

void LongFirFit::AddSent(const std::vector<double>& sent, size_t frames, size_t margin) {
    if (!inStream_ && starts_.size() < kMostStreams) {
        starts_.emplace_back();
        Edge(&sent[margin], starts_.back());
        inStream_ = true;
    }
    // Kept in place, block after block, until the stream ends.
    if (inStream_) Edge(&sent[margin + frames], lastEnd_);
    for (size_t done = 0; done < frames;) {
        const size_t stretch = std::min(kMostFrames, frames - done);
        AddStretch(&sent[margin + done], &sent[margin + done], stretch, autoSpectrum_);
        done += stretch;
    }
}

void LongFirFit::AddTarget(const std::vector<double>& sent, const std::vector<double>& target,
                           size_t frames, size_t margin) {
    for (size_t done = 0; done < frames;) {
        const size_t stretch = std::min(kMostFrames, frames - done);
        AddStretch(&sent[margin + done], &target[done], stretch, crossSpectrum_);
        done += stretch;
    }
    for (size_t t = 0; t < frames; ++t) targetEnergy_ += target[t] * target[t];
}

void LongFirFit::EndStream() {
    if (inStream_) ends_.push_back(std::move(lastEnd_));
    inStream_ = false;
}

void LongFirFit::Edge(const double* at, std::vector<double>& edge) {
    edge.assign(at - static_cast<long>(kEdgeBefore), at + kEdgeAfter);
}

void LongFirFit::AddStretch(const double* sent, const double* x, size_t frames,
                            std::vector<Complex>& spectrum) {
    // SENT around the stretch and `x` in one transform, as its real and imaginary parts.
    std::fill(both_.begin(), both_.end(), Complex());
    const double* from = sent - static_cast<long>(kTaps - 1);
    for (size_t i = 0; i < frames + kTaps - 1 + kCentre; ++i) both_[i].real(from[i]);
    for (size_t t = 0; t < frames; ++t) both_[t].imag(x[t]);
    plan_.Forward(both_.data());
    for (size_t k = 0; k <= kSize / 2; ++k) {
        const Complex z = both_[k];
        const Complex mirror = std::conj(both_[(kSize - k) % kSize]);
        const Complex around = 0.5 * (z + mirror);
        const Complex stretch = Complex(0, -0.5) * (z - mirror);
        spectrum[k] += Times(std::conj(stretch), around);
    }
}

std::vector<double> LongFirFit::Correlation(const std::vector<Complex>& half) const {
    // Back from the spectrum: lag v stands at v, SENT around shifted by kTaps - 1.
    std::vector<Complex> full(kSize);
    for (size_t k = 0; k <= kSize / 2; ++k) {
        full[k] = half[k];
        if (k > 0 && k < kSize / 2) full[kSize - k] = std::conj(half[k]);
    }
    plan_.Inverse(full.data());
    std::vector<double> values(kSize);
    for (size_t i = 0; i < kSize; ++i) values[i] = full[i].real();
    return values;
}

std::vector<double> LongFirFit::Autocorrelation() const {
    const std::vector<double> autos = Correlation(autoSpectrum_);
    std::vector<double> row(kTaps);
    for (size_t d = 0; d < kTaps; ++d) row[d] = autos[kTaps - 1 - d];
    return row;
}

std::vector<double> LongFirFit::Normal(const std::vector<double>& row) const {
    // Taps i and j weigh SENT's frames u and u - m, m = j - i, for u over the stream shifted by
    // o = kCentre - i: the autocorrelation's frames, and those from each end to o past it.
    std::vector<double> normal(kTaps * kTaps);
    for (size_t i = 0; i < kTaps; ++i) {
        for (size_t j = i; j < kTaps; ++j) normal[i * kTaps + j] = row[j - i];
    }
    // Frame u of an edge stands at u + kEdgeBefore; the shifts reach from kTaps - 1 - kCentre
    // before it to kCentre after. The sums run along a row of the matrix, not down its diagonals:
    // a diagonal's entries lie a row apart, each a miss of the cache.
    constexpr size_t kEarliest = kTaps - 1 - kCentre;
    std::vector<double> atEdge(kTaps), before(kTaps);
    auto addEdge = [&](const std::vector<double>& edge, double sign) {
        const double* at = edge.data() + kEdgeBefore;
        // SENT's products at lag m summed from kEarliest before the edge to the edge (atEdge[m])
        // and to k past kEarliest (before[m], k growing as the rows go up), each in frame order.
        auto product = [at](size_t k, size_t m) {
            const long u = static_cast<long>(k) - static_cast<long>(kEarliest);
            return at[u] * at[u - static_cast<long>(m)];
        };
        std::fill(atEdge.begin(), atEdge.end(), 0.0);
        for (size_t k = 0; k < kEarliest; ++k) {
            for (size_t m = 0; m < kTaps; ++m) atEdge[m] += product(k, m);
        }
        std::fill(before.begin(), before.end(), 0.0);
        // Shift o = kCentre - i puts the edge's sums up to o past it: kTaps - 1 - i products.
        for (size_t i = kTaps; i-- > 0;) {
            double* out = &normal[i * kTaps + i];
            for (size_t m = 0; i + m < kTaps; ++m) out[m] += sign * (before[m] - atEdge[m]);
            if (i == 0) break;
            const size_t k = kTaps - 1 - i;
            for (size_t m = 0; m < kTaps; ++m) before[m] += product(k, m);
        }
    };
    for (const std::vector<double>& start : starts_) addEdge(start, -1);
    for (const std::vector<double>& end : ends_) addEdge(end, 1);
    if (inStream_) addEdge(lastEnd_, 1);
    // Only the upper triangle is filled, the solver reads the lower: the same, by symmetry. Copied
    // a tile at a time, so that the column read stays in the cache.
    constexpr size_t kTile = 32;
    for (size_t top = 0; top < kTaps; top += kTile) {
        for (size_t left = 0; left <= top; left += kTile) {
            for (size_t i = top; i < std::min(kTaps, top + kTile); ++i) {
                for (size_t j = left; j < std::min(i, left + kTile); ++j) {
                    normal[i * kTaps + j] = normal[j * kTaps + i];
                }
            }
        }
    }
    return normal;
}

std::vector<double> LongFirFit::Cross() const {
    const std::vector<double> cross = Correlation(crossSpectrum_);
    std::vector<double> y(kTaps);
    for (size_t k = 0; k < kTaps; ++k) y[k] = cross[kCentre - k + kTaps - 1];
    return y;
}

double LongFirFit::Explained(const std::vector<double>& taps) const {
    // For the least-squares taps, what they explain of the target is their sum with it.
    const std::vector<double> y = Cross();
    double explained = 0;
    for (size_t k = 0; k < kTaps; ++k) explained += taps[k] * y[k];
    return targetEnergy_ > 0 ? explained / targetEnergy_ : 0;
}

std::vector<double> LongFirFit::Solve() const {
    std::vector<double> row = Autocorrelation();
    const std::vector<double> y = Cross();
    // The exact sums need loading only against rounding: a line spectrum's onsets stand that
    // far below its lines, and more would keep the taps from following them.
    std::vector<double> normal = Normal(row);
    for (size_t i = 0; i < kTaps; ++i) normal[i * kTaps + i] += 1e-12 * row[0] + 1e-30;
    std::vector<double> taps = y;
    if (SolvePositiveDefinite(normal, kTaps, taps)) return taps;
    // Where rounding leaves them short of definite all the same (SENT all but silent), the
    // Toeplitz sums, loaded more, so that a band SENT never fills leaves the taps small.
    row[0] += 1e-7 * row[0] + 1e-30;
    return SolveToeplitz(row, y);
}

std::vector<double> LongFirFit::SentPower(const std::vector<double>& cycles) const {
    // The autocorrelation's transform under a Hann window over its lags.
    const std::vector<double> row = Autocorrelation();
    std::vector<double> power;
    for (double f : cycles) {
        double sum = row[0];
        for (size_t d = 1; d < kTaps; ++d) {
            const double window = 0.5 + 0.5 * std::cos(kPi * static_cast<double>(d) / kTaps);
            sum += 2 * window * row[d] * std::cos(2 * kPi * f * static_cast<double>(d));
        }
        power.push_back(std::max(0.0, sum));
    }
    return power;
}

}  // namespace tool
