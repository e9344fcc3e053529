// What a bus and a recorder do to SENT on its way to RECEIVED: a latency, a clock running fast or
// slow, gain and polarity, filters, a lossy codec, noise; and the faults of a streaming chain at
// known places: dropouts, stretches lost or played twice, garbage, clicks, other sound spliced
// in, a channel that goes dead or carries another midway. Faults are placed in SENT's time, so
// the truth needs no arithmetic of the latency or the drift.
#pragma once

#include <string>
#include <vector>

#include "material.h"

namespace pairs {

struct Fault {
    enum class Kind { kDropout, kSkip, kRepeat, kGlitch, kByteSwap, kClick, kSplice };
    Kind kind;
    double at;    // SENT's seconds where it begins (for a skip or repeat: where RECEIVED jumps)
    double size;  // milliseconds; frames for a skip or a repeat; full scale for a click
    int channel = -1;  // RECEIVED's, from 0; -1 every channel
    // What a splice puts in: white noise at `noiseDb` dBFS RMS, or where that is -300, `with`
    // made from `withSeed`, from its first sound on.
    double noiseDb = -300;
    Material with = Material::kVoices;
    uint32_t withSeed = 1;
};

// From SENT's second `at` on, RECEIVED's `channel` carries SENT's `source` (-1 nothing), as a
// router switched while the bus plays would have it.
struct ChannelChange {
    double at;
    int channel;
    int source;
};

struct ChannelPath {
    double latency = 0.0521;  // seconds, on SENT's clock
    double driftPpm = 0;      // RECEIVED's clock against SENT's
    double gainDb = 0;
    bool inverted = false;
    double highPassHz = 0;  // fourth-order Butterworth; 0 none
    double lowPassHz = 0;
    // Through ffmpeg: "mp3-128k", "mp3-192k", "aac-256k", "opus-160k", "vorbis-q8"; empty none.
    std::string codec;
    double viaRate = 0;                  // resampled to this rate and back by sox; 0 none
    double noiseDb = -300;               // white noise, dBFS RMS
    std::vector<int> map = {0, 1};       // RECEIVED channel c carries SENT's map[c]; -1 nothing
    std::vector<ChannelChange> changes;  // of the map, along SENT
    double tailSeconds = 0.3;            // recorded past SENT's end; negative stops early
    std::vector<Fault> faults;
};

// RECEIVED as the path makes it from SENT. `why` says what failed when an outside tool did
// (false returned).
bool Receive(const Audio& sent, const ChannelPath& path, Audio& received, std::string& why);

// A WAV file of 32-bit float samples (16-bit PCM when `pcm16`), written whole.
bool WriteWav(const std::string& path, const Audio& audio, bool pcm16);
bool ReadFloatWav(const std::string& path, Audio& audio);

}  // namespace pairs
