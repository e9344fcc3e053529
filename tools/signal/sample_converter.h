// Turns a file's stored samples into the 16-bit PCM frames `fix` writes, a block at a time, in
// memory that does not grow with the file: decoded to floats, mapped onto the output channels,
// resampled, then rounded to 16 bits (with dither unless that is exact anyway, or not wanted).
// A signal that feeds several output channels is rounded once and copied, so they stay alike.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/audio_file.h"
#include "formats/byte_source.h"
#include "signal/channel_map.h"
#include "signal/pcm16_quantizer.h"
#include "signal/resampler.h"
#include "util/frame_sink.h"

namespace tool {

struct ConversionPlan {
    uint32_t outRate = 0;  // 0 keeps the file's rate
    ChannelMap map;        // empty sources and no mean keep the file's channels
    bool dither = true;
};

class SampleConverter {
  public:
    // `file` must be Decodable().
    SampleConverter(const AudioFile& file, const ConversionPlan& plan);
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    uint32_t OutputChannels() const { return outChannels_; }
    uint32_t OutputRate() const { return outRate_; }
    uint64_t OutputFrames() const;
    bool Resamples() const { return resampler_ != nullptr; }
    // Whether every output sample is an input sample, unchanged.
    bool Exact() const { return exact_; }
    uint64_t Clipped() const;

    // Reads the file's whole frames from `bytes` and hands the output on in blocks of frames,
    // then ends it; false when the file could not be read to its end (cut short as it was read).
    bool Run(ByteSource& bytes, FrameSink& sink);

  private:
    // Converts `frames` stored frames; answers the output frames now in out_.
    size_t Convert(const uint8_t* stored, size_t frames);
    // The resampler's last output, once all frames are in.
    size_t Finish();
    size_t Quantize(size_t frames);

    const AudioFile& file_;
    uint32_t outChannels_;
    uint32_t outRate_;
    bool exact_;
    // The distinct signals the output is made of: an input channel from 1, or 0 for the mean or
    // for the mix of the same index in mixes_.
    std::vector<uint32_t> signals_;
    std::vector<std::vector<float>> mixes_;  // per signal; empty but for a mix
    // For each output channel the signal that feeds it, or -1 for silence.
    std::vector<int> feeds_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<const float*> planarIn_;  // the signals, as the resampler takes them
    std::vector<float*> resampledOut_;
    std::vector<Pcm16Quantizer> quantizers_;
    std::vector<float> decoded_;              // interleaved, the file's channels
    std::vector<std::vector<float>> planar_;  // per signal
    std::vector<std::vector<float>> resampled_;
    std::vector<std::vector<int16_t>> rounded_;  // per signal, in 16 bits
    std::vector<int16_t> out_;                   // interleaved output frames
};

}  // namespace tool
