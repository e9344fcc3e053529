/*
 * Gathers frames into windows of kWindow, transforms each full window and adds its power and cross
 * spectra to running sums. Add fills the held buffers and calls AddWindow whenever they are full,
 * which leaves the second half in place as the start of the next window. EndStream empties the
 * held frames alone, so the sums run on over several streams and Left weighs them together.
 */
#include "signal/spectral_fit.h"

#include <algorithm>
#include <cmath>

namespace tool {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kHop = SpectralFit::kWindow / 2;
// The spectrum of a real signal mirrors itself, so bins 0 to kWindow / 2, both included, tell all
// of it.
constexpr size_t kBins = SpectralFit::kWindow / 2 + 1;

}  // namespace

SpectralFit::SpectralFit(size_t sources, size_t targets,
                         std::vector<std::pair<size_t, size_t>> pairs)
    : pairs_(std::move(pairs)),
      plan_(kWindow),
      window_(kWindow),
      sourcesHeld_(sources),
      targetsHeld_(targets),
      sourcePower_(sources, std::vector<double>(kBins, 0.0)),
      targetPower_(targets, std::vector<double>(kBins, 0.0)),
      crossed_(pairs_.size(), std::vector<std::complex<double>>(kBins)),
      sourceSpectra_(sources),
      targetSpectra_(targets) {
    // A periodic Hann window: at half overlap, its copies sum to a constant, so every frame
    // weighs alike.
    for (size_t n = 0; n < kWindow; ++n) {
        window_[n] = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(n) / kWindow);
    }
}

void SpectralFit::Add(const std::vector<const double*>& sources,
                      const std::vector<const double*>& targets, size_t frames) {
    for (size_t done = 0; done < frames;) {
        // The first source's buffer speaks for all, as each grows by the same count; there must be
        // at least one source. From empty buffers, 5000 frames go in as 4096, then 904 after the
        // 2048 kept, which leaves 2952 held.
        const size_t take = std::min(frames - done, kWindow - sourcesHeld_[0].size());
        for (size_t i = 0; i < sources.size(); ++i) {
            sourcesHeld_[i].insert(sourcesHeld_[i].end(), sources[i] + done,
                                   sources[i] + done + take);
        }
        for (size_t j = 0; j < targets.size(); ++j) {
            targetsHeld_[j].insert(targetsHeld_[j].end(), targets[j] + done,
                                   targets[j] + done + take);
        }
        done += take;
        if (sourcesHeld_[0].size() == kWindow) AddWindow();
    }
}

void SpectralFit::EndStream() {
    for (auto& held : sourcesHeld_) held.clear();
    for (auto& held : targetsHeld_) held.clear();
}

void SpectralFit::Transform(const std::vector<double>& held,
                            std::vector<std::complex<double>>& out) const {
    out.resize(kWindow);
    for (size_t n = 0; n < kWindow; ++n) out[n] = held[n] * window_[n];
    plan_.Forward(out.data());
}

void SpectralFit::AddWindow() {
    for (size_t i = 0; i < sourcesHeld_.size(); ++i) {
        Transform(sourcesHeld_[i], sourceSpectra_[i]);
        for (size_t b = 0; b < kBins; ++b) sourcePower_[i][b] += std::norm(sourceSpectra_[i][b]);
    }
    for (size_t j = 0; j < targetsHeld_.size(); ++j) {
        Transform(targetsHeld_[j], targetSpectra_[j]);
        for (size_t b = 0; b < kBins; ++b) targetPower_[j][b] += std::norm(targetSpectra_[j][b]);
    }
    for (size_t k = 0; k < pairs_.size(); ++k) {
        const auto& y = targetSpectra_[pairs_[k].first];
        const auto& x = sourceSpectra_[pairs_[k].second];
        // The product keeps the target's phase against the source's: where that phase is steady
        // the windows add up, where it wanders they cancel.
        for (size_t b = 0; b < kBins; ++b) crossed_[k][b] += std::conj(x[b]) * y[b];
    }
    // The window moves on by half its length.
    for (auto& held : sourcesHeld_) held.erase(held.begin(), held.begin() + kHop);
    for (auto& held : targetsHeld_) held.erase(held.begin(), held.begin() + kHop);
}

double SpectralFit::Left(size_t k) const {
    const std::vector<double>& yy = targetPower_[pairs_[k].first];
    const std::vector<double>& xx = sourcePower_[pairs_[k].second];
    double left = 0, all = 0;
    for (size_t b = 0; b < kBins; ++b) {
        all += yy[b];
        // One window alone is explained wholly wherever the source has energy, as |XY|^2 / |X|^2
        // is |Y|^2. With source 1, 1 and target 1, -1 over two windows the cross sum is 0, so all
        // of the target is left. Rounding can take the explained part just above yy, hence the
        // floor at 0 below.
        const double explained = xx[b] > 0 ? std::norm(crossed_[k][b]) / xx[b] : 0;
        left += std::max(0.0, yy[b] - explained);
    }
    return all > 0 ? left / all : 1;
}

}  // namespace tool
