// Which input channel feeds each channel of the file `fix` writes: the same channels, a mono
// signal copied to every channel, the mean of all channels in one, or a map the user gives.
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

    uint32_t OutputChannels() const { return mean ? 1 : static_cast<uint32_t>(sources.size()); }
    // Whether channel `input` (from 1) feeds no output.
    bool LeavesOut(uint32_t input) const;
};

// The same channels, in order.
ChannelMap SameChannels(uint32_t channels);
// The map from `from` channels to `to` without a user's map: the same, a copy of mono, the mean
// into mono. False, with the reason, for any other pair.
bool ChannelMapFor(uint32_t from, uint32_t to, ChannelMap& map, std::string& why);
// A user's map, "1,2" or "2,1,0": false, with the reason, for what is no map of `from` channels.
bool ParseChannelMap(const std::string& text, uint32_t from, ChannelMap& map, std::string& why);

// "channel 3 (front centre)": the speaker from an extensible header's mask where it names one.
std::string ChannelName(uint32_t input, uint32_t mask);

}  // namespace tool
