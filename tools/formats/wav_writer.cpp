#include "formats/wav_writer.h"

#include "riff_header.h"

namespace tool {

WavWriter::~WavWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavWriter::Create(const std::string& path, uint16_t channels, uint32_t sampleRate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    channels_ = channels;
    uint8_t header[riff::kPlainWavHeaderSize];
    riff::PlainWavHeader(header, channels, sampleRate, 0);
    failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
    return !failed_;
}

void WavWriter::Frames(const int16_t* interleaved, size_t frames) {
    // Both targets are little-endian, as the file is: the samples are written as they lie.
    const size_t bytes = frames * channels_ * sizeof(int16_t);
    if (std::fwrite(interleaved, 1, bytes, file_) != bytes) failed_ = true;
    dataBytes_ += bytes;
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
