/*
 * Turns interleaved 16-bit blocks into running totals per channel and, on request, into levels.
 * Each non-empty block goes through AddChannel once per channel, then through FindSound if it
 * holds sound, and only then raises the frame count that both of them read. Blocks must arrive in
 * file order, because the last sample of one block is compared with the first of the next. Figures
 * reads the totals without changing them, and Clicks judges the seam from its result.
 */
#include "report/level_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tool {
namespace {

constexpr double kFullScale = 32768.0;

// An amplitude of 16384 gives 20 log10(0.5), about -6.02 dBFS. Zero has no logarithm, so it is
// answered apart.
double Dbfs(double amplitude) {
    if (amplitude <= 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(amplitude / kFullScale);
}

}  // namespace

// At least one channel is kept, since FindSound divides by the width.
LevelMeter::LevelMeter(uint16_t channels) : channels_(channels == 0 ? 1 : channels) {}

void LevelMeter::Frames(const int16_t* samples, size_t frames) {
    // AddChannel reads the first and last sample of the block, so an empty block must not reach
    // it.
    if (frames == 0) return;
    const size_t width = channels_.size();
    int32_t peak = 0;
    for (size_t c = 0; c < width; ++c) {
        if (width == 1) {
            peak = std::max(peak, AddChannel<1>(channels_[c], samples + c, frames, 1));
        } else if (width == 2) {
            peak = std::max(peak, AddChannel<2>(channels_[c], samples + c, frames, 2));
        } else {
            peak = std::max(peak, AddChannel<0>(channels_[c], samples + c, frames, width));
        }
    }
    // Only a block with sound in it moves where the sound starts or ends.
    if (peak > kSilenceAmplitude) FindSound(samples, frames);
    // This comes last: AddChannel takes a count of 0 to mean the first block, and FindSound uses
    // the count as the index of the block's first frame.
    frames_ += frames;
}

// One channel of a block at a time, in loops that carry nothing from one sample to the next and
// use only 32-bit sums, which the compiler turns into vector code. A square needs 31 bits, so
// each magnitude is split into its high and low bytes, m = 256 h + l, and m^2 is gathered as
// 65536 sum(h^2) + 512 sum(h l) + sum(l^2): each part of 32768 samples still fits 32 bits.
template <size_t Stride>
int32_t LevelMeter::AddChannel(Channel& channel, const int16_t* samples, size_t frames,
                               size_t channels) {
    const size_t stride = Stride != 0 ? Stride : channels;
    if (frames_ == 0) channel.first = samples[0];
    int32_t peak = 0;
    int32_t largestStep = channel.largestStep;
    if (frames_ != 0) {
        // The step across the border between two blocks, which the loops below cannot see.
        int32_t step = samples[0] - channel.last;
        largestStep = std::max(largestStep, step < 0 ? -step : step);
    }
    for (size_t start = 0; start < frames; start += 32768) {
        const size_t end = std::min(frames, start + 32768);
        uint32_t highs = 0;
        uint32_t crosses = 0;
        uint32_t lows = 0;
        int32_t sum = 0;
        uint32_t clipped = 0;
        for (size_t i = start; i < end; ++i) {
            int32_t sample = samples[i * stride];
            int32_t magnitude = sample < 0 ? -sample : sample;
            peak = magnitude > peak ? magnitude : peak;
            uint32_t high = static_cast<uint32_t>(magnitude) >> 8;
            uint32_t low = static_cast<uint32_t>(magnitude) & 0xFF;
            highs += high * high;
            crosses += high * low;
            lows += low * low;
            sum += sample;
            clipped += magnitude >= 32767 ? 1 : 0;
        }
        // Index 0 has no neighbour inside the block. A later slice starts at its own first sample
        // and looks back into the slice before it, so no pair is lost.
        for (size_t i = std::max<size_t>(start, 1); i < end; ++i) {
            int32_t step = samples[i * stride] - samples[(i - 1) * stride];
            step = step < 0 ? -step : step;
            largestStep = step > largestStep ? step : largestStep;
        }
        // For a single sample of 1000, h = 3 and l = 232, which gives 589824 + 356352 + 53824 =
        // 1000000.
        channel.sumSquares +=
            (static_cast<uint64_t>(highs) << 16) + (static_cast<uint64_t>(crosses) << 9) + lows;
        channel.sum += sum;
        channel.clipped += clipped;
    }
    channel.peak = std::max(channel.peak, peak);
    channel.largestStep = largestStep;
    channel.last = samples[(frames - 1) * stride];
    return peak;
}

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
        // Dividing the interleaved index by the width gives the frame: index 5 of a stereo block
        // lies in frame 2.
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
        // The difference of first and last is taken in int, so opposite extremes give 65535, just
        // under 2.0 of full scale.
        figures.push_back({Dbfs(channel.peak), Dbfs(rms), channel.clipped,
                           static_cast<double>(channel.sum) / frames / kFullScale,
                           std::abs(channel.first - channel.last) / kFullScale,
                           channel.largestStep / kFullScale});
    }
    return figures;
}

uint64_t LevelMeter::LeadFrames() const {
    return soundSeen_ ? firstSound_ : frames_;
}

uint64_t LevelMeter::TrailFrames() const {
    // With 100 frames and the last sound at index 89, 10 frames trail.
    return soundSeen_ ? frames_ - 1 - lastSound_ : 0;
}

bool LevelMeter::Clicks() const {
    if (frames_ < 2) return false;
    for (const ChannelFigures& channel : Figures()) {
        if (channel.seamStep > kClickStep && channel.seamStep > channel.largestStep) return true;
    }
    return false;
}

}  // namespace tool
