#include "compare/aligned_stream.h"

#include <algorithm>
#include <cmath>

namespace tool {
namespace {

// The band both are cut to: 0.9 of the lower Nyquist frequency, where the resamplers' edges
// stand.
double SharedBand(double sentRate, double receivedRate) {
    return std::min(sentRate, receivedRate) / 2;
}

// Runs `count` frames of `input` through a resampler, appending its output; `scratch` keeps the
// float copies from block to block.
void Through(Resampler& resampler, const Planar& input, size_t count, Planar& out,
             AlignedStream::Scratch& scratch) {
    const size_t channels = out.size();
    scratch.in.resize(channels);
    scratch.made.resize(channels);
    std::vector<const float*> from(channels);
    std::vector<float*> to(channels);
    for (size_t c = 0; c < channels; ++c) {
        scratch.in[c].assign(input[c].begin(), input[c].begin() + static_cast<long>(count));
        scratch.made[c].resize(resampler.MostOutput(count));
        from[c] = scratch.in[c].data();
        to[c] = scratch.made[c].data();
    }
    size_t got = resampler.Push(from.data(), count, to.data());
    for (size_t c = 0; c < channels; ++c) {
        out[c].insert(out[c].end(), scratch.made[c].begin(),
                      scratch.made[c].begin() + static_cast<long>(got));
    }
}

}  // namespace

AlignedStream::AlignedStream(Recording& sent, Recording& received, Mapping mapping, double latency,
                             double drift, int64_t first, int64_t end)
    : sent_(sent), received_(received), mapping_(std::move(mapping)), first_(first), end_(end) {
    const double band = SharedBand(sent.Rate(), received.Rate());
    sentFilter_.reset(new ResamplingFilter(sent.Rate(), sent.Rate(), false, band));
    receivedFilter_.reset(
        new ResamplingFilter(received.Rate() * (1 + drift), sent.Rate(), true, band));
    sentResampler_.reset(new Resampler(*sentFilter_, sent.Channels()));
    const double step = received.Rate() / sent.Rate() * (1 + drift);
    receivedResampler_.reset(
        new Resampler(*receivedFilter_, received.Channels(),
                      std::max(0.0, latency + static_cast<double>(first) * step)));
    sentOut_.assign(sent.Channels(), {});
    receivedOut_.assign(received.Channels(), {});
    // SENT from the margin before the first frame compared; before the file, silence.
    sentRead_ = first - static_cast<int64_t>(kMargin);
    if (sentRead_ < 0) {
        for (std::vector<double>& s : sentOut_) s.assign(static_cast<size_t>(-sentRead_), 0.0);
        sentRead_ = 0;
    }
}

void AlignedStream::Pump() {
    const size_t block = 4096;
    Planar frames;
    if (sentOut_[0].size() < block + 2 * kMargin) {
        sent_.Read(sentRead_, block, frames);
        // Past the end the file reads as silence, which flushes the resampler.
        Through(*sentResampler_, frames, block, sentOut_, sentScratch_);
        sentRead_ += static_cast<int64_t>(block);
    }
    if (receivedOut_[0].size() < block) {
        received_.Read(receivedRead_, block, frames);
        Through(*receivedResampler_, frames, block, receivedOut_, receivedScratch_);
        receivedRead_ += static_cast<int64_t>(block);
    }
}

}  // namespace tool
