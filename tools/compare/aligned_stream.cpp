#include "compare/aligned_stream.h"

#include <algorithm>
#include <cmath>

#include "signal/resampler.h"

namespace tool {
namespace {

// The band both are cut to: 0.9 of the lower Nyquist frequency, where the resamplers' edges
// stand.
double SharedBand(double sentRate, double receivedRate) {
    return std::min(sentRate, receivedRate) / 2;
}

// Samples of all channels a block holds: SENT's margins either side are copied with each block
// and the rest moved up after it, so a longer block costs less of that per frame; a few channels
// get long blocks, many the shortest.
constexpr size_t kBlockSamples = 1 << 16;
constexpr size_t kShortestBlock = 4096;

}  // namespace

// A file's channels on their way through a resampler, with the float copies of a block kept
// between blocks.
class ResampledInput {
  public:
    // A pass-through input appends its frames as they are.
    ResampledInput(const ResamplerSettings& settings, size_t channels, bool passThrough)
        : passThrough_(passThrough),
          resampler_(passThrough ? nullptr : std::make_unique<Resampler>(settings, channels)),
          in_(channels),
          made_(channels),
          from_(channels),
          to_(channels) {}

    // Runs `count` frames of `input` through, appending the output to `out`.
    void Through(const Planar& input, size_t count, Planar& out) {
        if (passThrough_) {
            for (size_t c = 0; c < in_.size(); ++c) {
                out[c].insert(out[c].end(), input[c].begin(),
                              input[c].begin() + static_cast<long>(count));
            }
            return;
        }
        const size_t block = resampler_->MostOutput(count);
        for (size_t c = 0; c < in_.size(); ++c) {
            in_[c].assign(input[c].begin(), input[c].begin() + static_cast<long>(count));
            made_[c].resize(block);
        }
        for (size_t used = 0; used < count;) {
            for (size_t c = 0; c < in_.size(); ++c) {
                from_[c] = in_[c].data() + used;
                to_[c] = made_[c].data();
            }
            Resampled step = resampler_->Process(from_.data(), count - used, to_.data(), block);
            used += step.inputFrames;
            for (size_t c = 0; c < in_.size(); ++c) {
                out[c].insert(out[c].end(), made_[c].begin(),
                              made_[c].begin() + static_cast<long>(step.outputFrames));
            }
        }
    }

  private:
    bool passThrough_;
    std::unique_ptr<Resampler> resampler_;  // none for a pass-through
    std::vector<std::vector<float>> in_;
    std::vector<std::vector<float>> made_;
    std::vector<const float*> from_;
    std::vector<float*> to_;
};

AlignedStream::AlignedStream(Recording& sent, Recording& received, Mapping mapping, double latency,
                             double drift, int64_t first, int64_t end)
    : sent_(sent),
      received_(received),
      mapping_(std::move(mapping)),
      block_(std::max(
          kShortestBlock,
          kBlockSamples / std::max<size_t>(1, std::max(sent.Channels(), received.Channels())))),
      first_(first),
      end_(end) {
    const double band = SharedBand(sent.Rate(), received.Rate());
    const double step = received.Rate() / sent.Rate() * (1 + drift);
    const double start = std::max(0.0, latency + static_cast<double>(first) * step);
    // On one clock and whole samples apart, both are taken as they are: cutting both to the
    // same band would change nothing of how they compare.
    const bool asTheyAre =
        drift == 0 && sent.Rate() == received.Rate() && start == std::floor(start);
    // SENT stays at its rate, only cut to the band.
    ResamplerSettings toBand;
    toBand.inRate = sent.Rate();
    toBand.outRate = sent.Rate();
    toBand.bandHz = band;
    sentIn_ = std::make_unique<ResampledInput>(toBand, sent.Channels(), asTheyAre);
    // RECEIVED at SENT's rate along the drift, from where SENT's first compared frame stands:
    // read from a filter's length before it, which is all that frame is made of.
    ResamplerSettings along;
    along.inRate = received.Rate() * (1 + drift);
    along.outRate = sent.Rate();
    along.bandHz = band;
    along.phases = Phases::kInterpolated;
    receivedRead_ = static_cast<int64_t>(
        asTheyAre ? start
                  : std::max(0.0, std::floor(start) -
                                      static_cast<double>(ResamplingFilter::TapsFor(along))));
    along.start = start - static_cast<double>(receivedRead_);
    receivedIn_ = std::make_unique<ResampledInput>(along, received.Channels(), asTheyAre);
    sentOut_.assign(sent.Channels(), {});
    receivedOut_.assign(received.Channels(), {});
    // SENT from the margin before the first frame compared; before the file, silence.
    sentRead_ = first - static_cast<int64_t>(kMargin);
    if (sentRead_ < 0) {
        for (std::vector<double>& s : sentOut_) s.assign(static_cast<size_t>(-sentRead_), 0.0);
        sentRead_ = 0;
    }
}

AlignedStream::AlignedStream(AlignedStream&&) noexcept = default;
AlignedStream::~AlignedStream() = default;

void AlignedStream::Pump() {
    const size_t block = block_;
    Planar& frames = read_;
    if (SentHeld() < block + 2 * kMargin) {
        sent_.Read(sentRead_, block, frames);
        // Past the end the file reads as silence, which flushes the resampler.
        sentIn_->Through(frames, block, sentOut_);
        sentRead_ += static_cast<int64_t>(block);
    }
    if (ReceivedHeld() < block) {
        received_.Read(receivedRead_, block, frames);
        receivedIn_->Through(frames, block, receivedOut_);
        receivedRead_ += static_cast<int64_t>(block);
    }
}

void AlignedStream::Compact() {
    constexpr size_t kBlocksHeld = 4;
    if (sentHead_ >= kBlocksHeld * block_) {
        for (std::vector<double>& s : sentOut_) {
            s.erase(s.begin(), s.begin() + static_cast<long>(sentHead_));
        }
        sentHead_ = 0;
    }
    if (receivedHead_ >= kBlocksHeld * block_) {
        for (std::vector<double>& r : receivedOut_) {
            r.erase(r.begin(), r.begin() + static_cast<long>(receivedHead_));
        }
        receivedHead_ = 0;
    }
}

}  // namespace tool
