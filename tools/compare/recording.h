// One of the two files compare reads: any file `fix` reads, or a raw stream of big-endian 16-bit
// frames as `play --out` or `--out-bus` writes it, at the rate and channel count the user gives.
// Frames are read at any position, as floats with full scale at +-1, planar; positions outside
// the file read as silence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/audio_file.h"
#include "formats/input_file.h"

namespace tool {

using Planar = std::vector<std::vector<double>>;

class Recording {
  public:
    // False, with the reason in `why`, when the file cannot be read as audio: Unreadable() when
    // it could not be read at all, else its samples are none this tool decodes.
    bool Open(const std::string& path, double rawRate, uint32_t rawChannels, std::string& why);
    bool Unreadable() const { return unreadable_; }

    uint32_t Channels() const { return channels_; }
    double Rate() const { return rate_; }
    // Reads the file on as if its header gave `rate`: whether RECEIVED plays at another speed
    // than its header says is told by searching it so.
    void TakeRateAs(double rate) { rate_ = rate; }
    uint64_t Frames() const { return frames_; }
    // "WAV, 16-bit PCM", "raw big-endian 16-bit PCM"
    std::string Describe() const;

    // Frames [first, first + count) into out[c], channel by channel.
    void Read(int64_t first, size_t count, Planar& out);
    // The same of one channel (from 0) alone.
    void ReadChannel(int64_t first, size_t count, uint32_t channel, std::vector<double>& out);

  private:
    // Bytes of the file read and decoded at a time.
    static constexpr int64_t kPieceBytes = 1 << 20;

    // Fills out[c] with every channel's frames, or out[0] with channel `only`'s where it is one.
    void Fill(int64_t first, size_t count, Planar& out, uint32_t only);

    InputFile input_;
    AudioFile file_;
    bool raw_ = false;
    bool unreadable_ = false;
    SampleEncoding encoding_ = SampleEncoding::kUnsupported;
    bool bigEndian_ = false;
    uint32_t channels_ = 0;
    double rate_ = 0;
    uint64_t dataOffset_ = 0;
    uint64_t frames_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<float> decoded_;
    Planar single_;
};

}  // namespace tool
