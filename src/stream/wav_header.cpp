/*
 * Walks the start of a WAV file from front to back, checking each piece as it is read and
 * returning at the first failure with the text to log. The running offset follows the file
 * position, because the caller later needs the absolute place of the first sample to seek back to
 * when it repeats. Numbers are assembled from single bytes, so the processor's byte order does not
 * matter.
 */
#include "stream/wav_header.h"

#include <cstring>

namespace sonaq {

const char kRiffHeaderText[] = "Incomplete or invalid RIFF header in .wav file.";
const char kFmtChunkText[] =
    "Incomplete or unknown fmt chunk data in .wav file. Expected PCM data with 16 Bits per "
    "sample.";
const char kSampleRateText[] =
    "Sample rate of .wav file doesn't fit to sample rate currently set in channel. Processing "
    "continues, but input audio signal may sound high- or low-pitched.";
const char kFmtLayoutText[] = "Unknown fmt chunk layout.";
const char kIncompleteChunkText[] = "Incomplete chunk in .wav file.";
const char kDataChunkText[] = "No or incomplete data chunk in .wav file.";
const char kChannelsText[] =
    "Number of channels in .wav file does not fit into channel bandwidth of opened stream.";

namespace {

constexpr size_t kRiffHeaderSize = 12;
// The 8-byte chunk header plus the 16 bytes that all three layouts share. Field positions count
// from the chunk id: format tag at 8, channels at 10, sample rate at 12, bits per sample at 22.
constexpr size_t kFormatBlockSize = 24;
constexpr size_t kChunkHeaderSize = 8;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr int64_t kLargestOffset = 0x7FFFFFFF;

uint16_t ReadLe16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t ReadLe32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool ReadExactly(platform::File* file, uint8_t* bytes, size_t count) {
    return platform::Read(bytes, count, file) == count;
}

bool HasId(const uint8_t* bytes, const char* id) {
    return std::memcmp(bytes, id, 4) == 0;
}

// Works on a copy of the check made so far, so a sample-rate mismatch already found is returned
// along with the failure.
WavHeaderCheck Fail(WavHeaderCheck check, const char* text) {
    check.failure = text;
    return check;
}

}  // namespace

WavHeaderCheck CheckWavHeader(platform::File* file, uint32_t bandwidth, int32_t rateSelector) {
    WavHeaderCheck check;
    uint8_t riff[kRiffHeaderSize];
    if (!ReadExactly(file, riff, sizeof riff) || !HasId(riff, "RIFF") || !HasId(riff + 8, "WAVE")) {
        return Fail(check, kRiffHeaderText);
    }
    int64_t offset = kRiffHeaderSize;

    uint8_t format[kFormatBlockSize];
    if (!ReadExactly(file, format, sizeof format) || !HasId(format, "fmt ") ||
        ReadLe16(format + 8) != kFormatPcm || ReadLe16(format + 22) != kBitsPerSample) {
        return Fail(check, kFmtChunkText);
    }
    uint32_t sampleRate = ReadLe32(format + 12);
    // Selector 0 goes with 44100 Hz and 1 with 48000 Hz. Selector 2 mismatches both, and a rate
    // such as 22050 is never flagged.
    check.sampleRateMismatch =
        (sampleRate == 44100 && rateSelector != 0) || (sampleRate == 48000 && rateSelector != 1);
    offset += kFormatBlockSize;

    // The three layouts of the format chunk: plain, with an empty extension, and extensible.
    long formatExtra = 0;
    // The stated size leaves out the chunk header, and 16 bytes of it are already read: 18 leaves
    // 2 to skip, 40 leaves 24.
    switch (ReadLe32(format + 4)) {
        case 16:
            formatExtra = 0;
            break;
        case 18:
            formatExtra = 2;
            break;
        case 40:
            formatExtra = 24;
            break;
        default:
            return Fail(check, kFmtLayoutText);
    }
    // A seek beyond the end can succeed; the chunk header read below then fails with the same
    // text.
    if (formatExtra != 0 && !platform::Skip(file, formatExtra)) {
        return Fail(check, kIncompleteChunkText);
    }
    offset += formatExtra;

    uint8_t chunk[kChunkHeaderSize];
    if (!ReadExactly(file, chunk, sizeof chunk)) return Fail(check, kIncompleteChunkText);
    offset += kChunkHeaderSize;
    if (!HasId(chunk, "data")) {
        // One chunk may stand before the data; exactly its stated size is skipped. A size that
        // would make a backward seek, or a first sample beyond a signed 32-bit position, is no
        // data chunk that can be streamed.
        uint32_t skipped = ReadLe32(chunk + 4);
        // With a plain format chunk the offset is 44 here; a 26-byte chunk makes it 70, and the
        // data header then puts the first sample at 78.
        offset += skipped;
        if (offset + static_cast<int64_t>(kChunkHeaderSize) > kLargestOffset ||
            !platform::Skip(file, static_cast<long>(skipped)) ||
            !ReadExactly(file, chunk, sizeof chunk) || !HasId(chunk, "data")) {
            return Fail(check, kDataChunkText);
        }
        offset += kChunkHeaderSize;
    }

    uint16_t channels = ReadLe16(format + 10);
    // Each 16-bit sample takes two bytes, so a bandwidth of 4 calls for 2 channels.
    if (bandwidth / 2 != channels) return Fail(check, kChannelsText);
    check.dataOffset = static_cast<int32_t>(offset);
    return check;
}

}  // namespace sonaq
