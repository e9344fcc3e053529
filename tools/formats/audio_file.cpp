/*
 * Finds out which container some bytes are in and brings its header into one AudioFile, then says
 * in words why the samples cannot be decoded, if they cannot. The WAV layout is read first; when
 * that finds no RIFF file, the other container readers are tried in turn, and compressed
 * signatures come last. The readers only fill in fields, and limits on encoding, channels and rate
 * are applied later, in Undecodable.
 */
#include "formats/audio_file.h"

#include <utility>

#include "formats/compressed_formats.h"
#include "util/text_format.h"

namespace tool {
namespace {

constexpr uint16_t kFormatALaw = 6;
constexpr uint16_t kFormatMuLaw = 7;

}  // namespace

SampleEncoding WavTagEncoding(uint16_t tag, uint32_t bitsPerSample) {
    // Rounds up to whole bytes, the room a sample takes in the file: 20 bits become 24, and 12
    // become 16. A width of 0 stays 0 and matches no case.
    const uint32_t bits = (bitsPerSample + 7u) / 8u * 8u;
    switch (tag) {
        case kFormatPcm:
            if (bits == 8) return SampleEncoding::kUnsigned8;
            if (bits == 16) return SampleEncoding::kSigned16;
            if (bits == 24) return SampleEncoding::kSigned24;
            if (bits == 32) return SampleEncoding::kSigned32;
            if (bits == 64) return SampleEncoding::kSigned64;
            break;
        case kFormatFloat:
            if (bits == 32) return SampleEncoding::kFloat32;
            if (bits == 64) return SampleEncoding::kFloat64;
            break;
        case kFormatMuLaw:
            if (bits == 8) return SampleEncoding::kMuLaw;
            break;
        case kFormatALaw:
            if (bits == 8) return SampleEncoding::kALaw;
            break;
    }
    return SampleEncoding::kUnsupported;
}

namespace {

void FromWav(AudioFile& file) {
    const WavLayout& wav = file.wav;
    file.container = Container::kWav;
    file.chunks = wav.chunks;
    file.damage = wav.damage;
    // The encoding then stays kUnsupported, while the chunks and damage copied above can still be
    // reported.
    if (!wav.hasFormat) return;
    file.encoding = WavTagEncoding(wav.SampleTag(), wav.bitsPerSample);
    file.bigEndian = wav.bigEndian;
    file.channels = wav.channels;
    file.sampleRate = wav.sampleRate;
    file.channelMask = wav.channelMask;
    file.coding = wav.formatTag == kFormatExtensible
                      ? Printed("extensible, sub-format %u", wav.subFormat)
                      : Printed("tag %u", wav.formatTag);
    file.compressed = CompressedWavTag(wav.SampleTag());
    if (!file.compressed.empty()) file.compressed += " in a WAV file";
    if (wav.hasData) {
        file.dataOffset = wav.dataOffset;
        file.dataBytes = wav.DataBytes();
    }
}

}  // namespace

bool AudioFile::Decodable() const {
    return Undecodable().empty();
}

// The order decides which reason is given. Compressed audio usually has no supported encoding
// either, so it is named before the encoding is tested. An empty answer means decodable, so a
// reader that sets `noSamples` must fill `damage` too.
std::string AudioFile::Undecodable() const {
    if (container == Container::kUnknown) return "not an audio file this tool reads";
    if (noSamples) return damage;
    if (!compressed.empty()) return compressed + " audio, which needs decoding first";
    if (encoding == SampleEncoding::kUnsupported) {
        return "samples stored as " + (coding.empty() ? std::string("nothing known") : coding) +
               ", which this tool does not decode";
    }
    if (channels == 0 || channels > kMostChannels) {
        return Printed("%u channels: this tool takes 1 to %u", channels, kMostChannels);
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(sampleRate >= kLowestRate && sampleRate <= kHighestRate)) {
        return "a sample rate of " + Hz(sampleRate) + ", which this tool does not take";
    }
    return "";
}

const char* ContainerName(Container container) {
    switch (container) {
        case Container::kWav:
            return "WAV";
        case Container::kAiff:
            return "AIFF";
        case Container::kAifc:
            return "AIFF-C";
        case Container::kAu:
            return "Sun/NeXT AU";
        case Container::kW64:
            return "W64";
        case Container::kCaf:
            return "CAF";
        case Container::kCompressed:
            return "compressed audio";
        case Container::kUnknown:
            break;
    }
    return "raw samples or another format";
}

bool ReadAudioFile(ByteSource& bytes, AudioFile& file) {
    file = AudioFile{};
    // The WAV layout of every file, which says of any other that it is no RIFF file.
    ReadWavLayout(bytes, file.wav);
    if (file.wav.riff) {
        FromWav(file);
        return true;
    }
    // Set aside because the fallback below resets the whole of `file`; it is put back at the end,
    // so the WAV reader's account survives for other files too.
    WavLayout wav = std::move(file.wav);
    if (!ReadAiff(bytes, file) && !ReadAu(bytes, file) && !ReadW64(bytes, file) &&
        !ReadCaf(bytes, file)) {
        // Starts clean before the signatures are tried. If none matches, the container stays
        // kUnknown, which Undecodable reports first.
        file = AudioFile{};
        file.compressed = CompressedFormat(bytes);
        if (!file.compressed.empty()) file.container = Container::kCompressed;
    }
    file.wav = std::move(wav);
    return true;
}

}  // namespace tool
