// Per-channel figures of 16-bit samples, gathered while the data streams past, in memory that
// does not grow with the file: peak, RMS, DC offset, samples at full scale, silence at either
// end, the largest step between neighbouring frames, and the first and last frames for the loop
// seam. Levels read as sox's `stats` does: 0 dBFS is full scale (32768), so a full-scale sine has
// an RMS of -3.01 dBFS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/frame_sink.h"

namespace tool {

// A sample counts as sound when it reaches above -60 dBFS (an amplitude of 0.001 of full scale,
// the noise tolerance silence detectors use by default): |sample| > 32.
constexpr int32_t kSilenceAmplitude = 32;
// A loop clicks where the jump from the last frame to the first is larger than both this
// fraction of full scale and the largest jump between neighbouring frames within the file.
constexpr double kClickStep = 0.01;

struct ChannelFigures {
    double peakDbfs;     // -infinity for a silent channel
    double rmsDbfs;      // -infinity for a silent channel
    uint64_t clipped;    // samples at -32768 or 32767
    double dc;           // mean, as a fraction of full scale
    double seamStep;     // |first - last| as a fraction of full scale
    double largestStep;  // largest |frame - previous frame| within the file, likewise
};

class LevelMeter : public FrameSink {
  public:
    explicit LevelMeter(uint16_t channels);
    // Interleaved samples of whole frames.
    void Frames(const int16_t* samples, size_t frames) override;

    uint64_t Frames() const { return frames_; }
    std::vector<ChannelFigures> Figures() const;
    // Whole frames of silence before the first and after the last frame with sound; a silent
    // file is all lead.
    uint64_t LeadFrames() const;
    uint64_t TrailFrames() const;
    bool Clicks() const;

  private:
    struct Channel {
        int32_t peak = 0;
        uint64_t sumSquares = 0;
        int64_t sum = 0;
        uint64_t clipped = 0;
        int16_t first = 0;
        int16_t last = 0;
        int32_t largestStep = 0;
    };
    // `Stride` is the channel count when known at compile time (mono, stereo), else 0. Answers
    // the block's peak magnitude.
    template <size_t Stride>
    int32_t AddChannel(Channel& channel, const int16_t* samples, size_t frames, size_t stride);
    // Marks the frames with sound in this block, found from either end.
    void FindSound(const int16_t* samples, size_t frames);

    std::vector<Channel> channels_;
    uint64_t frames_ = 0;
    bool soundSeen_ = false;
    uint64_t firstSound_ = 0;  // frame index
    uint64_t lastSound_ = 0;
};

}  // namespace tool
