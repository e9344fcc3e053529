// Which input channel feeds each channel of the file `fix` writes: the same channels, a mono
// signal copied to every channel, the mean of all channels in one, a map the user gives, or the
// standard downmix of 5.1 to stereo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct ChannelMap {
    // For each output channel the input channel (from 1) that feeds it; 0 is silence.
    std::vector<uint32_t> sources;
    // One output channel that is the mean of every input channel; `sources` is then empty.
    bool mean = false;
    // Output channels each made of the input channels in these proportions (one weight per input
    // channel); `sources` is then empty.
    std::vector<std::vector<float>> mixes;

    uint32_t OutputChannels() const {
        if (mean) return 1;
        return static_cast<uint32_t>(mixes.empty() ? sources.size() : mixes.size());
    }
    // Whether channel `input` (from 1) feeds no output.
    bool LeavesOut(uint32_t input) const;
};

// The same channels, in order.
ChannelMap SameChannels(uint32_t channels);
// The map from `from` channels to `to` without a user's map: the same, a copy of mono, the mean
// into mono, and 5.1 (speaker mask 0x3F or 0x60F) into stereo with the standard coefficients
// (ITU-R BS.775: L + 0.707 C + 0.707 Ls, R + 0.707 C + 0.707 Rs, the LFE left out, scaled by
// 1/2.414 so that it cannot clip). False, with the reason, for any other pair.
bool ChannelMapFor(uint32_t from, uint32_t to, ChannelMap& map, std::string& why,
                   uint32_t mask = 0);
// Whether ChannelMapFor maps `from` channels onto `to` by itself.
bool MapsByItself(uint32_t from, uint32_t to, uint32_t mask);
// The scale of the 5.1 downmix, -7.66 dB.
constexpr double kDownmixScale = 1 / (1 + 2 * 0.7071067811865476);
// A user's map, "1,2" or "2,1,0": false, with the reason, for what is no map of `from` channels.
bool ParseChannelMap(const std::string& text, uint32_t from, ChannelMap& map, std::string& why);

// "channel 3 (front centre)": the speaker from an extensible header's mask where it names one.
std::string ChannelName(uint32_t input, uint32_t mask);

}  // namespace tool
