/*
 * Measures interleaved 16-bit audio block by block: levels, offset, clipping and steps for each
 * channel, and where sound starts and ends. AddFrames runs AddChannel for each channel and
 * FindSound once over the block. Both read frames_ as the position of the block's first frame, so
 * it may grow only after them. The remaining methods work out their answers from these running
 * totals.
 */
#include "level_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tool {
namespace {

constexpr double kFullScale = 32768.0;

// Half of full scale, 16384, gives about -6.02 dB; an amplitude of zero has no finite level.
double Dbfs(double amplitude) {
    if (amplitude <= 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(amplitude / kFullScale);
}

}  // namespace

// At least one channel is kept, so FindSound never divides by a width of zero.
LevelMeter::LevelMeter(uint16_t channels) : channels_(channels == 0 ? 1 : channels) {}

void LevelMeter::AddFrames(const int16_t* samples, size_t frames) {
    if (frames == 0) return;
    const size_t width = channels_.size();
    // Widths of one and two fix the stride at compile time; a Stride of 0 means it is taken from
    // the argument.
    for (size_t c = 0; c < width; ++c) {
        if (width == 1) {
            AddChannel<1>(channels_[c], samples + c, frames, 1);
        } else if (width == 2) {
            AddChannel<2>(channels_[c], samples + c, frames, 2);
        } else {
            AddChannel<0>(channels_[c], samples + c, frames, width);
        }
    }
    FindSound(samples, frames);
    frames_ += frames;
}

// One channel of a block at a time, its figures kept in registers and its sum of squares in two
// 32-bit halves, which the 32-bit build adds more cheaply than one 64-bit number.
template <size_t Stride>
void LevelMeter::AddChannel(Channel& channel, const int16_t* samples, size_t frames,
                            size_t channels) {
    const size_t stride = Stride != 0 ? Stride : channels;
    int32_t peak = channel.peak;
    int32_t largestStep = channel.largestStep;
    // The very first sample is compared with itself, so it makes no step; later blocks go on from
    // the last sample of the block before.
    int32_t previous = frames_ == 0 ? samples[0] : channel.last;
    if (frames_ == 0) channel.first = samples[0];
    uint32_t squaresLow = 0;
    uint32_t squaresHigh = 0;
    int64_t sum = 0;
    uint32_t clipped = 0;
    for (size_t i = 0; i < frames; ++i) {
        int32_t sample = samples[i * stride];
        int32_t magnitude = sample < 0 ? -sample : sample;
        peak = magnitude > peak ? magnitude : peak;
        // A square is at most 2^30, so one addition wraps at most once, and a sum smaller than
        // before shows it: 0xFFFFFFFF plus 1 leaves 0 and carries 1 into the high half.
        uint32_t before = squaresLow;
        squaresLow += static_cast<uint32_t>(magnitude * magnitude);
        squaresHigh += squaresLow < before;
        sum += sample;
        clipped += static_cast<uint32_t>(magnitude >= 32767);
        int32_t step = sample - previous;
        step = step < 0 ? -step : step;
        largestStep = step > largestStep ? step : largestStep;
        previous = sample;
    }
    channel.peak = peak;
    channel.largestStep = largestStep;
    channel.last = static_cast<int16_t>(previous);
    channel.sumSquares += static_cast<uint64_t>(squaresHigh) << 32 | squaresLow;
    channel.sum += sum;
    channel.clipped += clipped;
}

// Looks forward only until the first loud sample of the stream is found, then backward in each
// block for the latest one. Dividing the sample index by the width gives the frame: in stereo,
// index 5 of a block starting at frame 100 is frame 102.
void LevelMeter::FindSound(const int16_t* samples, size_t frames) {
    const size_t width = channels_.size();
    auto loud = [](int16_t sample) {
        return sample > kSilenceAmplitude || sample < -kSilenceAmplitude;
    };
    size_t count = frames * width;
    if (!soundSeen_) {
        size_t i = 0;
        while (i < count && !loud(samples[i])) ++i;
        if (i == count) return;
        soundSeen_ = true;
        firstSound_ = frames_ + i / width;
    }
    size_t i = count;
    while (i > 0 && !loud(samples[i - 1])) --i;
    if (i > 0) lastSound_ = frames_ + (i - 1) / width;
}

std::vector<ChannelFigures> LevelMeter::Figures() const {
    std::vector<ChannelFigures> figures;
    for (const Channel& channel : channels_) {
        double frames = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
        double rms = std::sqrt(static_cast<double>(channel.sumSquares) / frames);
        figures.push_back({Dbfs(channel.peak), Dbfs(rms), channel.clipped,
                           static_cast<double>(channel.sum) / frames / kFullScale,
                           std::abs(channel.first - channel.last) / kFullScale,
                           channel.largestStep / kFullScale});
    }
    return figures;
}

// A stream with no sound is all lead and no trail, so its silence is not counted twice.
uint64_t LevelMeter::LeadFrames() const {
    return soundSeen_ ? firstSound_ : frames_;
}

uint64_t LevelMeter::TrailFrames() const {
    return soundSeen_ ? frames_ - 1 - lastSound_ : 0;
}

// The jump from a channel's last sample to its first counts as a click only if it also exceeds
// every step inside that channel, so material with steps as large is not reported.
bool LevelMeter::Clicks() const {
    if (frames_ < 2) return false;
    for (const ChannelFigures& channel : Figures()) {
        if (channel.seamStep > kClickStep && channel.seamStep > channel.largestStep) return true;
    }
    return false;
}

}  // namespace tool
