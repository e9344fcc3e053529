// What the tool reads of any audio file a user brings: the container (WAV, AIFF, AIFF-C, Sun/NeXT
// AU, W64, CAF), how its samples are stored and where they are. Every size is checked against the
// file's length before it is used: a header that lies is described, not followed. Compressed audio
// is named when an unambiguous signature says what it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_source.h"
#include "formats/sample_encoding.h"
#include "formats/wav_layout.h"

namespace tool {

enum class Container { kUnknown, kWav, kAiff, kAifc, kAu, kW64, kCaf, kCompressed };

// More channels than any recording has would only make figures nobody reads, slowly.
constexpr uint32_t kMostChannels = 256;
// The sample rates the tool converts from; beyond them a rate is a damaged header.
constexpr double kLowestRate = 1000;
constexpr double kHighestRate = 768000;

struct AudioFile {
    Container container = Container::kUnknown;
    WavLayout wav;                  // a WAV file's chunks and format, for its own findings
    std::vector<ChunkInfo> chunks;  // every container's chunks (WAV's, AIFF's), in order
    SampleEncoding encoding = SampleEncoding::kUnsupported;
    bool bigEndian = false;
    uint32_t channels = 0;
    double sampleRate = 0;  // as stored: AIFF's may have a fraction
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;  // the samples the file really holds
    uint32_t channelMask = 0;
    // Where the samples are said to be is impossible: `damage` says why, and nothing is read.
    bool noSamples = false;
    std::string coding;      // how the header names the samples: "tag 1", "'sowt'", "encoding 3"
    std::string damage;      // sizes that do not add up, in words; empty when all is well
    std::string compressed;  // "FLAC", "MP3", "GSM 6.10 in a WAV file", ...

    uint32_t FrameBytes() const { return static_cast<uint32_t>(SampleBytes(encoding)) * channels; }
    uint64_t Frames() const { return FrameBytes() == 0 ? 0 : dataBytes / FrameBytes(); }
    // Whether `fix` can decode the samples: a known encoding, channels and rate in range.
    bool Decodable() const;
    // Why not, in words; empty when it can.
    std::string Undecodable() const;
};

// "WAV", "AIFF", "AIFF-C", "Sun/NeXT AU", "W64", "CAF", ...
const char* ContainerName(Container container);

// Describes whatever the bytes hold in `file`: what cannot be read or does not add up is said in
// its fields, never followed. Answers true; the answer is kept for the readers that open a path.
bool ReadAudioFile(ByteSource& bytes, AudioFile& file);

// Readers of the single containers, for ReadAudioFile: each answers false when the file is not
// one of its kind, and fills `file` otherwise.
bool ReadAiff(ByteSource& bytes, AudioFile& file);
bool ReadAu(ByteSource& bytes, AudioFile& file);
bool ReadW64(ByteSource& bytes, AudioFile& file);
bool ReadCaf(ByteSource& bytes, AudioFile& file);
// The encoding a WAV format tag (the sub-format's, for an extensible header) and its bits per
// sample stand for, as every container with WAV's fmt chunk stores them.
SampleEncoding WavTagEncoding(uint16_t tag, uint32_t bitsPerSample);

}  // namespace tool
