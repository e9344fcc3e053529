/*
 * Builds, checks and describes the routing from input channels to output channels. A map takes one
 * of three forms, tested in the order mean, mixes, sources, and the functions here fill only one
 * of them. Channel numbers start at 1 throughout, which leaves 0 free for silence.
 */
#include "signal/channel_map.h"

#include <cstdlib>

namespace tool {

bool ChannelMap::LeavesOut(uint32_t input) const {
    if (mean) return false;
    if (!mixes.empty()) {
        for (const std::vector<float>& mix : mixes) {
            // A weight of 0 feeds nothing: in the 5.1 downmix channel 4 is left out of both mixes.
            if (input <= mix.size() && mix[input - 1] != 0) return false;
        }
        return true;
    }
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

namespace {

// 5.1 in WAV order: front left, front right, centre, LFE, then the back or the side pair.
bool IsFivePointOne(uint32_t channels, uint32_t mask) {
    // The masks differ only in the last pair: bits 4 and 5 are the back speakers, bits 9 and 10
    // the side ones.
    return channels == 6 && (mask == 0x3F || mask == 0x60F);
}

}  // namespace

// Has to accept exactly the pairs that ChannelMapFor handles; a case added to one belongs in the
// other.
bool MapsByItself(uint32_t from, uint32_t to, uint32_t mask) {
    return to == from || from == 1 || to == 1 || (to == 2 && IsFivePointOne(from, mask));
}

bool ChannelMapFor(uint32_t from, uint32_t to, ChannelMap& map, std::string& why, uint32_t mask) {
    // Starts from an empty map so that no earlier form survives; on failure it stays empty.
    map = ChannelMap{};
    if (to == from) {
        map = SameChannels(to);
    } else if (from == 1) {
        map.sources.assign(to, 1);
    } else if (to == 1) {
        map.mean = true;
    } else if (to == 2 && IsFivePointOne(from, mask)) {
        const auto one = static_cast<float>(kDownmixScale);
        const auto half = static_cast<float>(0.7071067811865476 * kDownmixScale);
        // The weights are about 0.414 and 0.293, so each row sums to 0.414 + 2 * 0.293 = 1.
        map.mixes = {{one, 0, half, 0, half, 0}, {0, one, half, 0, 0, half}};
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
    // The end itself is allowed as a start, so that `1,` yields an empty last word and is refused,
    // as is an empty text.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string word =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        unsigned long source = word.empty() ? 0 : std::strtoul(word.c_str(), &end, 10);
        // The empty word is tested first because end is still null then. Signs are refused because
        // strtoul would take them, turning -1 into a huge number.
        if (word.empty() || *end != '\0' || word[0] == '-' || word[0] == '+') {
            why = "--map takes input channel numbers separated by commas, 0 for silence: '" + text +
                  "'";
            return false;
        }
        // Also catches numbers too large for strtoul, which come back as its maximum. On failure
        // the map keeps the channels read so far.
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
        // With mask 0x60F, channel 5 is the fifth set bit, bit 9: side left. A channel beyond the
        // set bits keeps its bare number.
        if (++seen == input) return name + " (" + kSpeakers[bit] + ")";
    }
    return name;
}

}  // namespace tool
