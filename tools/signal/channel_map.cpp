#include "signal/channel_map.h"

#include <cstdlib>

namespace tool {

bool ChannelMap::LeavesOut(uint32_t input) const {
    if (mean) return false;
    for (uint32_t source : sources) {
        if (source == input) return false;
    }
    return true;
}

ChannelMap SameChannels(uint32_t channels) {
    ChannelMap map;
    for (uint32_t i = 1; i <= channels; ++i) map.sources.push_back(i);
    return map;
}

bool ChannelMapFor(uint32_t from, uint32_t to, ChannelMap& map, std::string& why) {
    map = ChannelMap{};
    if (to == from) {
        map = SameChannels(to);
    } else if (from == 1) {
        map.sources.assign(to, 1);
    } else if (to == 1) {
        map.mean = true;
    } else {
        why = std::to_string(from) + " channels do not go into " + std::to_string(to) +
              " by themselves: say which input channel feeds each output channel with --map (" +
              "for example --map 1,2)";
        return false;
    }
    return true;
}

bool ParseChannelMap(const std::string& text, uint32_t from, ChannelMap& map, std::string& why) {
    map = ChannelMap{};
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string word =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        unsigned long source = word.empty() ? 0 : std::strtoul(word.c_str(), &end, 10);
        if (word.empty() || *end != '\0' || word[0] == '-' || word[0] == '+') {
            why = "--map takes input channel numbers separated by commas, 0 for silence: '" + text +
                  "'";
            return false;
        }
        if (source > from) {
            why = "--map names channel " + word + " but the file has " + std::to_string(from);
            return false;
        }
        map.sources.push_back(static_cast<uint32_t>(source));
        if (map.sources.size() > 256) {
            why = "--map names more than 256 output channels";
            return false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

std::string ChannelName(uint32_t input, uint32_t mask) {
    static const char* const kSpeakers[] = {
        "front left",      "front right",      "front centre",         "low frequency",
        "back left",       "back right",       "front left of centre", "front right of centre",
        "back centre",     "side left",        "side right",           "top centre",
        "top front left",  "top front centre", "top front right",      "top back left",
        "top back centre", "top back right"};
    std::string name = "channel " + std::to_string(input);
    // The mask's set bits name the channels in order.
    uint32_t seen = 0;
    for (uint32_t bit = 0; bit < 18; ++bit) {
        if ((mask & (1u << bit)) == 0) continue;
        if (++seen == input) return name + " (" + kSpeakers[bit] + ")";
    }
    return name;
}

}  // namespace tool
