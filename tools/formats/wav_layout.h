// The tool's own reading of a WAV file's chunks and format, for what the module does not tell a
// user and for `fix`. Every size is checked against the file's length before it is used, so a
// lying header is reported rather than followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/input_file.h"
#include "riff_header.h"

namespace tool {

using riff::kFormatExtensible;
using riff::kFormatFloat;
using riff::kFormatPcm;

struct ChunkInfo {
    std::string id;
    uint64_t offset = 0;  // of the chunk's 8-byte header
    uint32_t size = 0;    // as declared
};

struct WavLayout {
    uint64_t fileSize = 0;
    bool riff = false;       // starts with RIFF....WAVE, or RF64 or BW64 and WAVE
    bool rf64 = false;       // the 64-bit form: sizes past 4 GiB stand in its ds64 chunk
    bool bigEndian = false;  // RIFX: every size, field and sample big-endian
    std::vector<ChunkInfo> chunks;
    uint64_t unlistedChunks = 0;  // beyond the most kept

    bool hasFormat = false;  // a whole fmt chunk of at least 16 bytes
    uint32_t formatSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    // From an extensible header: the tag its sub-format stands for, 0 when unknown.
    uint16_t subFormat = 0;
    uint16_t validBits = 0;
    uint32_t channelMask = 0;

    bool hasData = false;
    uint64_t dataOffset = 0;    // first sample
    uint64_t dataDeclared = 0;  // the data chunk's stated size
    // The data chunk's size says nothing true (0 or all ones with samples after it, as a
    // recorder that stopped or a program writing to a pipe leaves; or wrapped past 4 GiB): the
    // samples are read to the end of the file, and `sizeNote` says why.
    bool readToEnd = false;
    std::string sizeNote;
    std::vector<std::string> chunksBeforeData;  // besides "fmt "
    std::vector<std::string> chunksAfterData;
    bool formatFirst = false;  // the fmt chunk is the first chunk, as the module needs
    // What is cut short or does not add up, in words; empty when the header holds together.
    std::string damage;

    // The tag the samples are in: the sub-format's for an extensible header.
    uint16_t SampleTag() const { return formatTag == kFormatExtensible ? subFormat : formatTag; }
    uint32_t BytesPerSample() const { return (bitsPerSample + 7u) / 8u; }
    uint32_t FrameBytes() const { return BytesPerSample() * channels; }
    // Bytes from the first sample to the end of the file: what the module streams.
    uint64_t Streamed() const { return hasData ? fileSize - dataOffset : 0; }
    // The data chunk's samples that the file really holds.
    uint64_t DataBytes() const {
        return hasData && !readToEnd && dataDeclared < Streamed() ? dataDeclared : Streamed();
    }
    uint64_t Frames() const { return FrameBytes() == 0 ? 0 : DataBytes() / FrameBytes(); }
};

// False when the file cannot be read at all; anything else is described in `layout`.
bool ReadWavLayout(const std::string& path, WavLayout& layout);
bool ReadWavLayout(ByteSource& file, WavLayout& layout);

// True for names the module takes as WAV files: ending in .wav in any case.
bool IsWavName(const std::string& name);

// The bandwidth a stream needs for the file: twice the channel count of a WAV file, 4 (two
// 16-bit channels) for raw files and unreadable headers.
long DefaultBandwidth(const std::string& path);

}  // namespace tool
