/*
 * Builds the header of a plain 16-bit PCM WAV file and writes such a file from a big-endian
 * stream. Create writes the header with a data size of zero, Append adds swapped samples and
 * totals their bytes, and Close patches both sizes once the total is known. Failures along the way
 * are kept in a flag for Close to return.
 */
#include "wav_writer.h"

#include <cstring>
#include <vector>

namespace tool {
namespace {

// Stores the low byte first whatever the host's byte order, and drops the bits above 16, which
// Put32 relies on for its lower half.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

}  // namespace

void PlainWavHeader(uint8_t (&header)[kPlainWavHeaderSize], uint16_t channels, uint32_t sampleRate,
                    uint32_t dataBytes) {
    std::memset(header, 0, sizeof header);
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 36 of the 44 header bytes count.
    Put32(header + 4, dataBytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, channels);
    Put32(header + 24, sampleRate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    Put32(header + 28, sampleRate * channels * 2);
    Put16(header + 32, static_cast<uint32_t>(channels * 2));
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, dataBytes);
}

WavWriter::~WavWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavWriter::Create(const std::string& path, uint16_t channels, uint32_t sampleRate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    uint8_t header[kPlainWavHeaderSize];
    PlainWavHeader(header, channels, sampleRate, 0);
    failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
    return !failed_;
}

void WavWriter::Append(const uint8_t* stream, uint32_t count) {
    // The stream is big-endian; a sample may be split across two hand-backs.
    std::vector<uint8_t> bytes;
    // One more than `count`, for a byte held from the last call.
    bytes.reserve(count + 1);
    if (oddByte_) bytes.push_back(heldByte_);
    bytes.insert(bytes.end(), stream, stream + count);
    oddByte_ = bytes.size() % 2 != 0;
    if (oddByte_) {
        heldByte_ = bytes.back();
        bytes.pop_back();
    }
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    dataBytes_ += bytes.size();
}

bool WavWriter::Close() {
    // A repeated Close comes here and returns the earlier result.
    if (file_ == nullptr) return !failed_;
    uint8_t size[4];
    Put32(size, static_cast<uint32_t>(dataBytes_));
    // Offsets 40 and 4 are where PlainWavHeader puts the two sizes; they must change together.
    if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) failed_ = true;
    Put32(size, static_cast<uint32_t>(dataBytes_ + 36));
    if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) failed_ = true;
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

}  // namespace tool
