// A test signal made for compare: programme-like sound that never repeats, so that any stretch of
// it has one place in a recording; a marker in every channel, a short positive pulse in a slot of
// its own, so that the channels' order and polarity show at a glance; and a slow sweep of a
// sine at the end, smooth enough that the smallest click stands out of what a channel leaves of
// it. Silence before and after, so that where it starts and ends is plain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool {

class ProbeSignal {
  public:
    static constexpr uint32_t kMostChannels = 64;
    // The shortest probe of `channels`: its silences, markers, a second of programme and the
    // sweep; 3 s at least.
    static double ShortestSeconds(uint32_t channels);

    ProbeSignal(double rate, uint32_t channels, double seconds);

    uint64_t Frames() const { return frames_; }
    uint32_t Channels() const { return channels_; }
    // Where each part begins, in seconds.
    double MarkerAt(uint32_t channel) const;
    double ProgrammeFrom() const;
    double SweepFrom() const;
    double SweepTo() const;

    // The next `count` frames, interleaved, as 16-bit samples; frames follow on from call to
    // call, and past the end are silence.
    void Next(size_t count, std::vector<int16_t>& interleaved);

  private:
    double Sample(uint32_t channel, double t);

    double rate_;
    uint32_t channels_;
    double seconds_;
    uint64_t frames_;
    uint64_t next_ = 0;
    // Each channel's noise: its random state and the filter that tilts it towards pink.
    std::vector<uint32_t> random_;
    std::vector<double> tilt_;
    double sweepPhase_ = 0;
};

}  // namespace tool
