/*
 * Puts down a header with a data size of zero, appends samples while counting their bytes, and has
 * Close write the real sizes over it before the file is committed.
 */
#include "formats/wav_writer.h"

#include "riff_header.h"

namespace tool {

bool WavWriter::Create(const std::string& path, uint16_t channels, uint32_t sampleRate) {
    if (!file_.Create(path)) return false;
    open_ = true;
    channels_ = channels;
    uint8_t header[riff::kPlainWavHeaderSize];
    riff::PlainWavHeader(header, channels, sampleRate, 0);
    return file_.Write(header, sizeof header);
}

void WavWriter::Frames(const int16_t* interleaved, size_t frames) {
    const uint64_t frameBytes = 2ull * channels_;
    if (frameBytes == 0 || limited_) return;
    // Room is counted in whole frames, so the limit never splits one: with 10 bytes left in
    // stereo, two frames fit and a third sets limited_.
    uint64_t room = (most_ - dataBytes_) / frameBytes;
    if (frames > room) {
        frames = static_cast<size_t>(room);
        limited_ = true;
    }
    // Both targets are little-endian, as the file is: the samples are written as they lie.
    const size_t bytes = frames * static_cast<size_t>(frameBytes);
    file_.Write(interleaved, bytes);
    dataBytes_ += bytes;
}

bool WavWriter::Close() {
    if (!open_) return true;
    open_ = false;
    uint8_t size[4];
    riff::PutLe32(size, static_cast<uint32_t>(dataBytes_));
    file_.WriteAt(riff::kDataSizeOffset, size, 4);
    // The RIFF size also counts the 36 header bytes that follow it.
    riff::PutLe32(size, static_cast<uint32_t>(dataBytes_ + 36));
    file_.WriteAt(riff::kRiffSizeOffset, size, 4);
    return file_.Commit();
}

}  // namespace tool
