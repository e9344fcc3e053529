/*
 * Maps the chunks of a WAV file into a WavInfo and derives a stream's default bandwidth from it.
 * InspectWav measures the file by reading it through, checks the RIFF and WAVE marks, then moves
 * from one chunk header to the next. It returns true for a file that merely opens, so callers must
 * look at the flags, as DefaultBandwidth does.
 */
#include "wav_inspect.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace tool {
namespace {

uint32_t Le32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t Le16(const unsigned char* b) {
    return uint16_t(b[0] | b[1] << 8);
}

uint64_t FileSize(std::FILE* file) {
    uint64_t size = 0;
    unsigned char block[65536];
    std::rewind(file);
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) size += got;
    return size;
}

}  // namespace

bool InspectWav(const std::string& path, WavInfo& info) {
    // Clears what an earlier call left, as the flags and lists below only ever gain entries.
    info = WavInfo{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // Counted by reading, so files over 2 GiB measure right in a 32-bit process everywhere.
    info.fileSize = FileSize(file);
    std::rewind(file);

    unsigned char header[12];
    if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        info.riff = true;
    }
    uint64_t position = 12;
    // Walks the chunks by their stated sizes, with the pad byte RIFF puts after an odd one.
    while (info.riff && position + 8 <= info.fileSize) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, file) != 8) break;
        std::string id(reinterpret_cast<char*>(chunk), 4);
        uint64_t size = Le32(chunk + 4);
        uint64_t body = position + 8;
        // Only the first "fmt " and the first "data" fill the fields; a repeat is listed by name
        // like other chunks.
        if (id == "fmt " && !info.hasFormat) {
            unsigned char format[16] = {};
            // A short read leaves the missing bytes zero and hasFormat false. A longer format
            // chunk needs no care, as the next position comes from its stated size.
            size_t got = std::fread(format, 1, sizeof format, file);
            info.hasFormat = got == sizeof format;
            info.formatSize = static_cast<uint32_t>(size);
            info.formatTag = Le16(format);
            info.channels = Le16(format + 2);
            info.sampleRate = Le32(format + 4);
            info.bitsPerSample = Le16(format + 14);
        } else if (id == "data" && !info.hasData) {
            info.hasData = true;
            info.dataOffset = body;
            info.dataDeclared = size;
        } else if (info.hasData) {
            info.chunksAfterData.push_back(id);
        } else {
            info.chunksBeforeData.push_back(id);
        }
        // A chunk at 12 with size 5 has its body at 20 and the next chunk at 26. The sum is
        // 64-bit, so a size near 4 GiB does not wrap.
        position = body + size + (size & 1);
        // A chunk that claims to run past the end is already recorded; only the walk stops.
        if (position > info.fileSize) break;
        // Seeks in steps a 32-bit long can hold.
        std::rewind(file);
        // Starts from the beginning because the format branch has read part of its body. A
        // position of 3 GiB takes three steps of 1 GiB.
        for (uint64_t left = position; left > 0;) {
            long step = static_cast<long>(left > 0x40000000 ? 0x40000000 : left);
            if (std::fseek(file, step, SEEK_CUR) != 0) break;
            left -= static_cast<uint64_t>(step);
        }
    }
    std::fclose(file);
    return true;
}

bool IsWavName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    // tolower is undefined for negative values, which a plain char may hold in a non-ASCII name.
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".wav";
}

long DefaultBandwidth(const std::string& path) {
    WavInfo info;
    // The name is tested first, so a raw file is never opened here.
    if (IsWavName(path) && InspectWav(path, info) && info.hasFormat && info.channels > 0) {
        return 2L * info.channels;
    }
    return 4;
}

}  // namespace tool
