/*
 * Sends audio through the player's own command and reads back what it put on the bus. The sent
 * frames are cut at `split` into two WAV files in a temporary folder, played one after the other
 * into a raw file, and that file is decoded into `received`. The folder and its files last only
 * for the call.
 */
#include "round_trip.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "channel_path.h"
#include "cli/commands.h"

namespace pairs {

Audio Quantized(const Audio& sent) {
    Audio out = sent;
    for (std::vector<double>& channel : out.channels) {
        for (double& v : channel) {
            // Clamped because 1.0 scales to 32768, one past the largest 16-bit value, and becomes
            // 32767 / 32768; -1.0 fits as it is.
            v = static_cast<double>(std::clamp(std::lround(v * 32768), -32768L, 32767L)) / 32768;
        }
    }
    return out;
}

namespace {

Audio Part(const Audio& audio, size_t from, size_t to) {
    Audio part{audio.rate, {}};
    for (const std::vector<double>& channel : audio.channels) {
        part.channels.emplace_back(channel.begin() + static_cast<long>(from),
                                   channel.begin() + static_cast<long>(to));
    }
    return part;
}

// A big-endian 16-bit stream of `channels`, as the bus carries it.
bool ReadBusStream(const std::string& path, size_t channels, double rate, Audio& audio) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    audio = Audio{rate, std::vector<std::vector<double>>(channels)};
    unsigned char frame[2 * 64];
    // Reads whole frames only, so a partial one at the end is dropped. `frame` has room for 64
    // channels at two bytes each.
    while (std::fread(frame, 2, channels, f) == channels) {
        for (size_t c = 0; c < channels; ++c) {
            // High byte first: 0x80 0x00 gives -32768, so -1.0.
            const auto v = static_cast<int16_t>(frame[2 * c] << 8 | frame[2 * c + 1]);
            audio.channels[c].push_back(v / 32768.0);
        }
    }
    std::fclose(f);
    return true;
}

}  // namespace

bool PlayedWithNext(const Audio& sent, size_t split, Audio& received, std::string& why) {
    char folder[] = "/tmp/sonaq-round-trip-XXXXXX";
    // mkdtemp writes the folder's real name over the X's, so `folder` must be a writable array.
    if (mkdtemp(folder) == nullptr) {
        why = "no temporary folder";
        return false;
    }
    const std::string dir = folder;
    const std::string first = dir + "/first.wav", second = dir + "/second.wav";
    const std::string bus = dir + "/bus.raw";
    bool ok = WriteWav(first, Part(sent, 0, split), true) &&
              WriteWav(second, Part(sent, split, sent.Frames()), true);
    if (ok) {
        std::ostringstream out, err;
        const int status =
            tool::PlayCommand({first, "--next", second, "--out-bus", bus, "--buffer-bytes",
                               std::to_string(kRoundTripBufferBytes)},
                              out, err);
        // The raw stream has no header, so its channel count and rate are taken from `sent`. It is
        // read only when the command returned 0.
        ok = status == 0 && ReadBusStream(bus, sent.channels.size(), sent.rate, received);
        if (!ok) why = "play --next failed: " + err.str();
    } else {
        why = "could not write the two files";
    }
    // Reached on success and failure alike; the files go first, as rmdir removes only an empty
    // folder.
    for (const std::string& file : {first, second, bus}) std::remove(file.c_str());
    rmdir(folder);
    return ok;
}

}  // namespace pairs
