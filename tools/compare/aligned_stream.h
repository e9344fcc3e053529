// SENT and RECEIVED side by side, frame for frame in SENT's time: RECEIVED resampled to SENT's
// rate along the clock drift found, from the position where SENT's first compared frame stands
// in it; both cut to the band they share. Streamed in blocks, in memory that does not grow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compare/recording.h"
#include "signal/long_fir_fit.h"

namespace tool {

class ResampledInput;

class AlignedStream {
  public:
    // For each RECEIVED channel, the SENT channel (from 0) laid beside it.
    using Mapping = std::vector<uint32_t>;
    // SENT frames beyond each end of a block the sink is given: enough for the response's
    // filter centred on a frame and for SENT's autocorrelation over the filter's length.
    static constexpr size_t kMargin = LongFirFit::kMargin;

    // SENT's frame t stands at RECEIVED's position latency + t * rate ratio * (1 + drift); the
    // frames [first, end) of SENT are streamed.
    AlignedStream(Recording& sent, Recording& received, Mapping mapping, double latency,
                  double drift, int64_t first, int64_t end);
    AlignedStream(AlignedStream&&) noexcept;
    ~AlignedStream();

    // Calls sink(sent, received, frames, margin) for each block: sent[j] holds the SENT channel
    // beside RECEIVED channel j, with `margin` frames before and after the block's `frames`;
    // received[j] the block itself.
    template <typename Sink>
    void Run(Sink&& sink);
    // The same, with every SENT channel in sent[i] and every RECEIVED channel in received[j],
    // whatever the mapping.
    template <typename Sink>
    void RunEvery(Sink&& sink);

  private:
    // Hands the sink sent[i] = SENT's channel sentChannels[i] and RECEIVED's first
    // `receivedChannels` channels, block by block.
    template <typename Sink>
    void Stream(const Mapping& sentChannels, size_t receivedChannels, Sink& sink);
    // Moves more of SENT and RECEIVED through their resamplers.
    void Pump();
    // Frames resampled and not yet handed on.
    size_t SentHeld() const { return sentOut_[0].size() - sentHead_; }
    size_t ReceivedHeld() const { return receivedOut_[0].size() - receivedHead_; }
    // Drops the frames handed on, once there are a few blocks of them: moving what is held up
    // after every block would copy each frame once more.
    void Compact();

    Recording& sent_;
    Recording& received_;
    Mapping mapping_;
    size_t block_;  // frames handed to the sink at a time
    int64_t first_;
    int64_t end_;
    std::unique_ptr<ResampledInput> sentIn_;
    std::unique_ptr<ResampledInput> receivedIn_;
    int64_t sentRead_;  // next SENT frame to read
    int64_t receivedRead_ = 0;
    Planar sentOut_;  // resampled, not yet handed on from sentHead_ on
    Planar receivedOut_;
    size_t sentHead_ = 0;
    size_t receivedHead_ = 0;
    Planar read_;  // the frames last read, before their resampler
};

template <typename Sink>
void AlignedStream::Run(Sink&& sink) {
    Stream(mapping_, mapping_.size(), sink);
}

template <typename Sink>
void AlignedStream::RunEvery(Sink&& sink) {
    Mapping every(sentOut_.size());
    for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint32_t>(i);
    Stream(every, receivedOut_.size(), sink);
}

template <typename Sink>
void AlignedStream::Stream(const Mapping& sentChannels, size_t receivedChannels, Sink& sink) {
    const size_t block = block_;
    const size_t total = static_cast<size_t>(end_ - first_);
    Planar sent(sentChannels.size()), received(receivedChannels);
    for (size_t done = 0; done < total;) {
        const size_t frames = std::min(block, total - done);
        while (SentHeld() < frames + 2 * kMargin || ReceivedHeld() < frames) Pump();
        for (size_t i = 0; i < sent.size(); ++i) {
            const auto s = sentOut_[sentChannels[i]].begin() + static_cast<long>(sentHead_);
            sent[i].assign(s, s + static_cast<long>(frames + 2 * kMargin));
        }
        for (size_t j = 0; j < received.size(); ++j) {
            const auto r = receivedOut_[j].begin() + static_cast<long>(receivedHead_);
            received[j].assign(r, r + static_cast<long>(frames));
        }
        sink(sent, received, frames, kMargin);
        sentHead_ += frames;
        receivedHead_ += frames;
        Compact();
        done += frames;
    }
}

}  // namespace tool
