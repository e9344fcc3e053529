/*
 * Writes a WAV file whose length is not known at the start. Create puts down a header with zero
 * sizes, Append swaps and counts the samples, and Close goes back to fill in the sizes, so they
 * must run in that order. A failed write is remembered in a flag, which Close returns along with
 * its own failures.
 */
#include "wav/wav_writer.h"

#include <utility>

#include "riff_header.h"

namespace tool {

// Releases the handle when Close was not called; the header's sizes then stay zero.
WavWriter::~WavWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavWriter::Create(const std::string& path, uint16_t channels, uint32_t sampleRate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    uint8_t header[riff::kPlainWavHeaderSize];
    riff::PlainWavHeader(header, channels, sampleRate, 0);
    failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
    return !failed_;
}

void WavWriter::Append(const uint8_t* stream, uint32_t count) {
    // The stream is big-endian; a sample may be split across two hand-backs. One block, kept
    // between hand-backs, takes the swapped copy.
    std::vector<uint8_t>& bytes = swapped_;
    bytes.clear();
    // The held byte goes first to rejoin its other half: 12 34 56 then 78 writes 34 12, holds 56,
    // then writes 78 56.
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
    if (file_ == nullptr) return !failed_;
    uint8_t size[4];
    riff::PutLe32(size, static_cast<uint32_t>(dataBytes_));
    if (std::fseek(file_, riff::kDataSizeOffset, SEEK_SET) != 0 ||
        std::fwrite(size, 1, 4, file_) != 4) {
        failed_ = true;
    }
    riff::PutLe32(size, static_cast<uint32_t>(dataBytes_ + 36));
    if (std::fseek(file_, riff::kRiffSizeOffset, SEEK_SET) != 0 ||
        std::fwrite(size, 1, 4, file_) != 4) {
        failed_ = true;
    }
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

}  // namespace tool
