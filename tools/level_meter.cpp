#include "level_meter.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tool {
namespace {

constexpr double kFullScale = 32768.0;

double Dbfs(double amplitude) {
    if (amplitude <= 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(amplitude / kFullScale);
}

}  // namespace

LevelMeter::LevelMeter(uint16_t channels) : channels_(channels == 0 ? 1 : channels) {}

void LevelMeter::Add(const int16_t* samples, size_t count) {
    const size_t width = channels_.size();
    for (size_t i = 0; i < count; ++i) {
        Channel& channel = channels_[next_];
        int32_t sample = samples[i];
        int32_t magnitude = std::abs(sample);
        if (magnitude > channel.peak) channel.peak = magnitude;
        channel.sumSquares += static_cast<uint64_t>(magnitude) * static_cast<uint64_t>(magnitude);
        channel.sum += sample;
        if (sample == 32767 || sample == -32768) ++channel.clipped;
        if (frames_ == 0) {
            channel.first = static_cast<int16_t>(sample);
        } else {
            int32_t step = std::abs(sample - channel.last);
            if (step > channel.largestStep) channel.largestStep = step;
        }
        channel.last = static_cast<int16_t>(sample);
        if (magnitude > kSilenceAmplitude) {
            if (!soundSeen_) firstSound_ = frames_;
            soundSeen_ = true;
            lastSound_ = frames_;
        }
        if (++next_ == width) {
            next_ = 0;
            ++frames_;
        }
    }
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

uint64_t LevelMeter::LeadFrames() const {
    return soundSeen_ ? firstSound_ : frames_;
}

uint64_t LevelMeter::TrailFrames() const {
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
