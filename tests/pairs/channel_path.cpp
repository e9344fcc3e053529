/*
 * Builds RECEIVED from SENT in a fixed order: each output channel is routed, retimed, scaled and
 * filtered, then all of them go through an outside coder or resampler if the path asks for one,
 * then faults are cut in, and noise is added last. Retimed and PositionOf use the same time
 * mapping in opposite directions, which is what lands a fault given in SENT's seconds on the right
 * frame of RECEIVED. The outside step hands audio over as WAV files in a temporary folder. Random
 * draws are seeded from constants or from a fault's position, so a run can be repeated.
 */
#include "channel_path.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "biquad.h"

namespace pairs {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A Blackman-windowed sinc, 48 zero crossings either side, tabled at 1/1024 of a sample.
class Interpolator {
  public:
    static constexpr int kHalf = 48;
    static constexpr int kSteps = 1024;

    // Entry i stands for the offset i / 1024 - 48, so entry 49152 is the centre. The two entries
    // beyond the 96 * 1024 steps are there because an offset of exactly 48 makes At read entry
    // 98304 and its neighbour 98305.
    Interpolator() : table_((2 * kHalf) * kSteps + 2) {
        for (size_t i = 0; i < table_.size(); ++i) {
            const double x = static_cast<double>(i) / kSteps - kHalf;
            const double w =
                0.42 + 0.5 * std::cos(kPi * x / kHalf) + 0.08 * std::cos(2 * kPi * x / kHalf);
            // The centre is set by hand because sin(0) / 0 is not a number, and the ends are
            // forced to exactly 0 whatever rounding leaves in the window.
            table_[i] = std::fabs(x) >= kHalf ? 0 : x == 0 ? 1 : w * std::sin(kPi * x) / (kPi * x);
        }
    }

    // The signal at fractional position `at`.
    double At(const std::vector<double>& s, double at) const {
        // It takes floor and not a plain cast because `at` can be negative before SENT begins:
        // -0.25 must give base -1 and frac 0.75, where a cast would give base 0 and a negative
        // frac.
        const long base = static_cast<long>(std::floor(at));
        const double frac = at - static_cast<double>(base);
        double sum = 0;
        for (long k = base - kHalf + 1; k <= base + kHalf; ++k) {
            // Frames outside the signal count as silence, so positions just off either end still
            // get the tail of the sinc.
            if (k < 0 || k >= static_cast<long>(s.size())) continue;
            // For at = 10.25 and k = 10 this is (0 - 0.25 + 48) * 1024 = 48896, the entry for
            // offset -0.25. It cannot go below 0, since k - base is at least -47 and frac at most
            // 1, so the cast below rounds down and f is the weight between two entries.
            const double x = (static_cast<double>(k - base) - frac + kHalf) * kSteps;
            const size_t i = static_cast<size_t>(x);
            const double f = x - static_cast<double>(i);
            sum += s[static_cast<size_t>(k)] * (table_[i] + f * (table_[i + 1] - table_[i]));
        }
        return sum;
    }

  private:
    std::vector<double> table_;
};

// RECEIVED's frame n stands at SENT's position n / (1 + drift) - latency.
std::vector<double> Retimed(const std::vector<double>& s, double rate, const ChannelPath& path,
                            size_t frames) {
    // The table is built on the first call and shared by the later ones.
    static const Interpolator interpolator;
    const double drift = path.driftPpm * 1e-6;
    const double shift = path.latency * rate;
    std::vector<double> out(frames, 0.0);
    // With no drift and a latency of a whole number of frames, every position falls on a frame of
    // SENT, so samples are copied bit for bit and the interpolator is not run.
    const bool whole = drift == 0 && shift == std::floor(shift);
    for (size_t n = 0; n < frames; ++n) {
        // At 48000 Hz with a latency of 0.0521 s the shift is 2500.8 frames, so without drift
        // frame 50501 reads position 48000.2.
        const double at = static_cast<double>(n) / (1 + drift) - shift;
        // Farther than the sinc's half width from the signal nothing can contribute, and the frame
        // keeps its initial 0.
        if (at < -Interpolator::kHalf || at > static_cast<double>(s.size()) + Interpolator::kHalf) {
            continue;
        }
        if (whole) {
            const long k = static_cast<long>(at);
            out[n] = k >= 0 && k < static_cast<long>(s.size()) ? s[static_cast<size_t>(k)] : 0;
        } else {
            out[n] = interpolator.At(s, at);
        }
    }
    return out;
}

// The inverse of Retimed's mapping, rounded to a frame. At 48000 Hz with a latency of 0.0521 s,
// second 1 of SENT is frame 50501 without drift (50500.8), and frame 50506 with a drift of 100 ppm
// (50505.85). Change one mapping and the other must follow, or faults move off their stated times.
size_t PositionOf(double sentSeconds, double rate, const ChannelPath& path) {
    return static_cast<size_t>(
        std::llround((sentSeconds + path.latency) * rate * (1 + path.driftPpm * 1e-6)));
}

// SENT's channel as RECEIVED's channel `c` carries it through the path's changes, each made at
// SENT's frame of its time, before the bus or a filter has touched it; false where no change
// concerns `c`.
bool Rerouted(const Audio& sent, const ChannelPath& path, size_t c, std::vector<double>& routed) {
    std::vector<ChannelChange> changes;
    for (const ChannelChange& change : path.changes) {
        if (change.channel == static_cast<int>(c)) changes.push_back(change);
    }
    if (changes.empty()) return false;
    // The sort is stable so that of two changes at the same time the one listed later wins: the
    // earlier one's stretch comes out empty.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ChannelChange& a, const ChannelChange& b) { return a.at < b.at; });
    routed.assign(sent.Frames(), 0.0);
    int source = path.map[c];
    size_t from = 0;
    // Each turn copies the stretch that ends at change k, and the extra last turn runs to SENT's
    // end. With map 0 and a change to source 1 at 2 s, at 48000 Hz, frames 0 to 95999 come from
    // channel 0 and the rest from channel 1. A source of -1 leaves its stretch at 0.
    for (size_t k = 0; k <= changes.size(); ++k) {
        size_t to = sent.Frames();
        if (k < changes.size()) {
            // Times before SENT's start are clamped to frame 0 and times past its end to the last
            // frame, so the copy stays in bounds.
            to = std::min(to,
                          static_cast<size_t>(std::max(
                              0.0, static_cast<double>(std::llround(changes[k].at * sent.rate)))));
        }
        if (source >= 0 && to > from) {
            const std::vector<double>& x = sent.channels[static_cast<size_t>(source)];
            std::copy(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to),
                      routed.begin() + static_cast<long>(from));
        }
        from = std::max(from, to);
        if (k < changes.size()) source = changes[k].source;
    }
    return true;
}

// What a splice puts in, `frames` of it for each of `channels`: noise, or the other material
// from where it first sounds, so that even a millisecond of it is sound.
Channels Spliced(const Fault& fault, size_t frames, size_t channels, double rate, Random& random) {
    Channels in(channels, std::vector<double>(frames, 0.0));
    if (fault.noiseDb > -300) {
        const double level = std::pow(10.0, fault.noiseDb / 20);
        for (std::vector<double>& x : in) {
            for (double& v : x) v = level * random.Normal();
        }
        return in;
    }
    // The 5 s beyond what is needed leave room to skip a quiet opening.
    const Audio other =
        Make(fault.with, fault.withSeed, static_cast<double>(frames) / rate + 5, rate);
    double peak = 0;
    for (const std::vector<double>& x : other.channels) {
        for (double v : x) peak = std::max(peak, std::fabs(v));
    }
    size_t first = 0;
    // A frame is quiet while every channel is under a tenth of the peak. In wholly silent material
    // the peak is 0 and no frame counts as quiet, so the search stops at frame 0.
    auto quiet = [&](size_t i) {
        for (const std::vector<double>& x : other.channels) {
            if (std::fabs(x[i]) >= 0.1 * peak) return false;
        }
        return true;
    };
    while (first + frames < other.Frames() && quiet(first)) ++first;
    for (size_t c = 0; c < channels; ++c) {
        // Channels wrap round, so mono material fills every channel of the splice.
        const std::vector<double>& x = other.channels[c % other.channels.size()];
        std::copy(x.begin() + static_cast<long>(first),
                  x.begin() + static_cast<long>(std::min(x.size(), first + frames)), in[c].begin());
    }
    return in;
}

void Apply(const Fault& fault, double rate, const ChannelPath& path, Channels& out) {
    const size_t at = PositionOf(fault.at, rate, path);
    // The size is read both ways here, as milliseconds for `length` and as a count for `frames`;
    // each kind below uses the one that fits it, and a click uses neither.
    const size_t length = static_cast<size_t>(std::llround(fault.size * rate / 1000));
    const size_t frames = static_cast<size_t>(fault.size);
    // Seeding by position gives the same garbage each time for the same fault, and different
    // garbage for faults at different frames.
    Random random(static_cast<uint32_t>(at));
    const Channels in = fault.kind == Fault::Kind::kSplice
                            ? Spliced(fault, length, out.size(), rate, random)
                            : Channels();
    for (size_t c = 0; c < out.size(); ++c) {
        if (fault.channel >= 0 && static_cast<size_t>(fault.channel) != c) continue;
        std::vector<double>& x = out[c];
        if (at >= x.size()) continue;
        const auto here = x.begin() + static_cast<long>(at);
        switch (fault.kind) {
            case Fault::Kind::kDropout:
                std::fill(here, x.begin() + static_cast<long>(std::min(x.size(), at + length)),
                          0.0);
                break;
            case Fault::Kind::kSkip:
                // The channel gets shorter, and everything after `at` moves earlier by up to
                // `frames`.
                x.erase(here, x.begin() + static_cast<long>(std::min(x.size(), at + frames)));
                break;
            case Fault::Kind::kRepeat: {
                // The stretch is copied out first because inserting a vector's own elements into
                // itself through iterators is not allowed. With 480 frames at 50501, frames 50021
                // to 50500 are heard twice and the rest moves 480 later.
                const std::vector<double> again(here - static_cast<long>(frames), here);
                x.insert(here, again.begin(), again.end());
                break;
            }
            case Fault::Kind::kGlitch:
                for (size_t i = at; i < std::min(x.size(), at + length); ++i) {
                    x[i] = std::clamp(0.3 * random.Normal(), -1.0, 1.0);
                }
                break;
            case Fault::Kind::kByteSwap:
                for (size_t i = at; i < std::min(x.size(), at + length); ++i) {
                    // The sample is swapped as a 16-bit integer: 0.5 is 16384, or 0x4000, which
                    // becomes 0x0040, or 64, and so about 0.002. Quiet samples can turn loud in
                    // the same way. The clamp keeps +1.0, which would be 32768, within range.
                    const auto v = static_cast<uint16_t>(static_cast<int16_t>(
                        std::clamp(std::lround(x[i] * 32768), -32768L, 32767L)));
                    x[i] = static_cast<int16_t>(static_cast<uint16_t>(v << 8 | v >> 8)) / 32768.0;
                }
                break;
            case Fault::Kind::kClick:
                x[at] += fault.size;
                break;
            case Fault::Kind::kSplice:
                for (size_t i = at; i < std::min(x.size(), at + length); ++i) x[i] = in[c][i - at];
                break;
        }
    }
}

// Writes the low byte first by shifting, so the file is the same whatever the host's byte order.
void PutLe(std::FILE* f, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i)) & 0xFF, f);
}

// Runs a command made only of our own temporary file names.
bool Run(const std::string& command, std::string& why) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
    why = "failed: " + command;
    return false;
}

bool ThroughTool(const std::string& kind, const Audio& in, const ChannelPath& path, Audio& out,
                 std::string& why) {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's name over the
    // X's.
    char folder[] = "/tmp/sonaq-pairs-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        why = "no temporary folder";
        return false;
    }
    const std::string dir = folder;
    const std::string a = dir + "/a.wav", b = dir + "/b.wav", c = dir + "/c.wav";
    const std::string rate = std::to_string(static_cast<int>(in.rate));
    // Each codec's encoder and options, and the file it is written to.
    struct Codec {
        const char *name, *options, *file;
    };
    constexpr Codec kCodecs[] = {{"mp3-128k", "-c:a libmp3lame -b:a 128k", "b.mp3"},
                                 {"mp3-192k", "-c:a libmp3lame -b:a 192k", "b.mp3"},
                                 {"aac-256k", "-c:a aac -b:a 256k", "b.m4a"},
                                 {"opus-160k", "-c:a libopus -b:a 160k", "b.opus"},
                                 {"vorbis-q8", "-c:a libvorbis -q:a 8", "b.ogg"}};
    const Codec* codec = nullptr;
    for (const Codec& known : kCodecs) {
        if (path.codec == known.name) codec = &known;
    }
    // An unknown codec is turned down before any file is written, so the empty folder is all there
    // is to remove.
    if (kind == "codec" && codec == nullptr) {
        why = "no codec " + path.codec;
        rmdir(folder);
        return false;
    }
    const std::string coded = codec == nullptr ? "" : dir + "/" + codec->file;
    bool ok = WriteWav(a, in, false);
    if (ok && kind == "codec") {
        // Each step runs only if the one before succeeded, so `why` keeps the first command that
        // failed. The decoded file is 32-bit float, the only sample size ReadFloatWav accepts.
        ok = Run("ffmpeg -nostdin -y -i " + a + " " + codec->options + " " + coded, why) &&
             Run("ffmpeg -nostdin -y -i " + coded + " -c:a pcm_f32le " + c, why);
    } else if (ok) {
        const std::string via = std::to_string(static_cast<int>(path.viaRate));
        ok = Run("sox " + a + " -e floating-point -r " + via + " " + b, why) &&
             Run("sox " + b + " -e floating-point -r " + rate + " " + c, why);
    }
    ok = ok && ReadFloatWav(c, out);
    if (!ok && why.empty()) why = "could not read back " + c;
    // The files go before the folder, since rmdir removes only an empty one; removing a file that
    // was never made just fails, and that is ignored.
    std::remove(a.c_str()), std::remove(b.c_str()), std::remove(c.c_str());
    if (!coded.empty()) std::remove(coded.c_str());
    rmdir(folder);
    return ok;
}

}  // namespace

bool Receive(const Audio& sent, const ChannelPath& path, Audio& received, std::string& why) {
    const double rate = sent.rate;
    // The length is counted on RECEIVED's clock: 10 s of SENT at 48000 Hz with a latency of 0.0521
    // s, a tail of 0.3 s and no drift gives 496900 frames. A negative tail longer than the rest
    // gives 0.
    const size_t frames = static_cast<size_t>(std::max(
        0.0, (static_cast<double>(sent.Frames()) / rate + path.latency + path.tailSeconds) * rate *
                 (1 + path.driftPpm * 1e-6)));
    Audio out;
    out.rate = rate;
    const double gain = std::pow(10.0, path.gainDb / 20) * (path.inverted ? -1 : 1);
    for (size_t c = 0; c < path.map.size(); ++c) {
        const int source = path.map[c];
        // Declared inside the loop, and outliving `from`, which may point into it.
        std::vector<double> routed;
        const std::vector<double>* from =
            source < 0 ? nullptr : &sent.channels[static_cast<size_t>(source)];
        if (Rerouted(sent, path, c, routed)) from = &routed;
        if (from == nullptr) {
            out.channels.emplace_back(frames, 0.0);
            continue;
        }
        std::vector<double> x = Retimed(*from, rate, path, frames);
        for (double& v : x) v *= gain;
        if (path.highPassHz > 0) Butterworth4(Biquad::Kind::kHighPass, path.highPassHz, rate, x);
        if (path.lowPassHz > 0) Butterworth4(Biquad::Kind::kLowPass, path.lowPassHz, rate, x);
        out.channels.push_back(std::move(x));
    }
    if (!path.codec.empty() || path.viaRate > 0) {
        Audio through;
        // A codec takes precedence: where both are set, only the codec is run. On failure
        // `received` is left as it was.
        if (!ThroughTool(path.codec.empty() ? "rate" : "codec", out, path, through, why)) {
            return false;
        }
        out = std::move(through);
    }
    std::vector<Fault> faults = path.faults;
    // Latest first, because skips and repeats change the length of what follows them. With a skip
    // at 1 s and a click at 2 s, the click is placed before the skip moves it, so each position
    // can be computed from the path alone.
    std::sort(faults.begin(), faults.end(),
              [](const Fault& a, const Fault& b) { return a.at > b.at; });
    for (const Fault& fault : faults) Apply(fault, rate, path, out.channels);
    Random random(99);
    // Added after the faults, so even a dropout carries the recorder's noise. The default of -300
    // dB is a level of 1e-15, far below what a 32-bit float sample near full scale can hold.
    const double noise = std::pow(10.0, path.noiseDb / 20);
    for (std::vector<double>& channel : out.channels) {
        for (double& x : channel) x += noise * random.Normal();
    }
    received = std::move(out);
    return true;
}

bool WriteWav(const std::string& path, const Audio& audio, bool pcm16) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const uint32_t channels = static_cast<uint32_t>(audio.channels.size());
    const uint32_t bytes = pcm16 ? 2 : 4;
    // The header's size fields have 32 bits, so the samples must come to less than 4 GiB.
    const uint32_t data = static_cast<uint32_t>(audio.Frames()) * channels * bytes;
    std::fputs("RIFF", f);
    // The 36 bytes are what stands between this field and the samples: 4 for "WAVE", 24 for the
    // format chunk and 8 for the data chunk's header.
    PutLe(f, 36 + data, 4);
    std::fputs("WAVEfmt ", f);
    PutLe(f, 16, 4);
    // Format 1 is integer PCM and 3 is IEEE float.
    PutLe(f, pcm16 ? 1 : 3, 2);
    PutLe(f, channels, 2);
    PutLe(f, static_cast<uint32_t>(audio.rate), 4);
    PutLe(f, static_cast<uint32_t>(audio.rate) * channels * bytes, 4);
    PutLe(f, channels * bytes, 2);
    PutLe(f, bytes * 8, 2);
    std::fputs("data", f);
    PutLe(f, data, 4);
    for (size_t i = 0; i < audio.Frames(); ++i) {
        for (const std::vector<double>& channel : audio.channels) {
            if (pcm16) {
                const long v = std::clamp(std::lround(channel[i] * 32768), -32768L, 32767L);
                // The mask keeps the two's complement low half, so -1 is written as 0xFFFF.
                PutLe(f, static_cast<uint32_t>(v) & 0xFFFF, 2);
            } else {
                const float v = static_cast<float>(channel[i]);
                uint32_t u;
                std::memcpy(&u, &v, 4);
                PutLe(f, u, 4);
            }
        }
    }
    // Closing flushes what is still buffered, so a failure to write it shows up here.
    return std::fclose(f) == 0;
}

// Reads the float WAV files sox and ffmpeg write back: chunks walked to "fmt " and "data".
bool ReadFloatWav(const std::string& path, Audio& audio) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::vector<uint8_t> bytes;
    uint8_t piece[65536];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;)
        bytes.insert(bytes.end(), piece, piece + n);
    std::fclose(f);
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
        return v;
    };
    uint32_t channels = 0, bits = 0;
    // Starts past "RIFF", the size and "WAVE". Each chunk is a 4-byte name and a 4-byte size, then
    // its body, so the body's fields are counted from at + 8.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at) + 4);
        size_t size = le(at + 4, 4);
        if (id == "fmt ") {
            channels = le(at + 10, 2);
            audio.rate = le(at + 12, 4);
            // The format tag is not looked at; samples of 32 bits are taken to be float.
            bits = le(at + 22, 2);
        } else if (id == "data" && channels > 0 && bits == 32) {
            // The stated size is cut to the bytes the file really holds, so a size that is too
            // large cannot lead the reads past the end.
            size = std::min(size, bytes.size() - at - 8);
            const size_t frames = size / (4 * channels);
            audio.channels.assign(channels, std::vector<double>(frames));
            for (size_t i = 0; i < frames; ++i) {
                for (uint32_t c = 0; c < channels; ++c) {
                    uint32_t u = le(at + 8 + 4 * (i * channels + c), 4);
                    float v;
                    std::memcpy(&v, &u, 4);
                    audio.channels[c][i] = v;
                }
            }
            return true;
        }
        // Chunks are padded to an even length: one of 25 bytes takes 8 + 25 + 1 = 34.
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace pairs
