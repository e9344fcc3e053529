#include "formats/wav_layout.h"

#include <cctype>
#include <cstring>

namespace tool {
namespace {

using riff::Le32;

// Sizes and fields in the file's byte order: little-endian, or big-endian in a RIFX file.
uint16_t U16(const unsigned char* b, bool big) {
    return big ? static_cast<uint16_t>(b[0] << 8 | b[1]) : riff::Le16(b);
}
uint32_t U32(const unsigned char* b, bool big) {
    return big ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
               : riff::Le32(b);
}

// Whether four letters, digits or blanks stand at `position`, as a chunk id does.
bool IdAt(ByteSource& file, uint64_t position) {
    unsigned char id[4];
    if (!file.ReadAt(position, id, sizeof id)) return false;
    for (unsigned char c : id) {
        if (!std::isalnum(c) && c != ' ') return false;
    }
    return true;
}

void ReadFormat(ByteSource& file, uint64_t body, uint32_t size, WavLayout& layout) {
    unsigned char format[40] = {};
    size_t wanted = size < sizeof format ? size : sizeof format;
    if (size < 16 || !file.ReadAt(body, format, wanted)) {
        layout.damage = "the fmt chunk is cut short or smaller than 16 bytes";
        return;
    }
    layout.hasFormat = true;
    layout.formatSize = size;
    layout.formatTag = U16(format, layout.bigEndian);
    layout.channels = U16(format + 2, layout.bigEndian);
    layout.sampleRate = U32(format + 4, layout.bigEndian);
    layout.blockAlign = U16(format + 12, layout.bigEndian);
    layout.bitsPerSample = U16(format + 14, layout.bigEndian);
    if (layout.formatTag == kFormatExtensible && wanted >= 40 &&
        U16(format + 16, layout.bigEndian) >= 22) {
        layout.validBits = U16(format + 18, layout.bigEndian);
        layout.channelMask = U32(format + 20, layout.bigEndian);
        if (std::memcmp(format + 28, riff::kGuidTail, riff::kGuidTailSize) == 0 &&
            U16(format + 26, layout.bigEndian) == 0) {
            layout.subFormat = U16(format + 24, layout.bigEndian);
        }
    }
}

}  // namespace

bool ReadWavLayout(const std::string& path, WavLayout& layout) {
    InputFile file;
    if (!file.Open(path)) {
        layout = WavLayout{};
        return false;
    }
    return ReadWavLayout(file, layout);
}

namespace {

// Chunks listed at most; a file of any length keeps no more.
constexpr size_t kMostChunks = 1000;
constexpr uint64_t kFourGiB = 0x100000000ull;

// Whether a chunk header stands at `position`: a plausible id and a size that fits the file.
bool ChunkAt(ByteSource& file, uint64_t position, uint64_t fileSize, bool big) {
    unsigned char chunk[8];
    if (position + 8 > fileSize || !file.ReadAt(position, chunk, sizeof chunk) ||
        !IdAt(file, position)) {
        return false;
    }
    return position + 8 + U32(chunk + 4, big) <= fileSize;
}

// The ds64 chunk of an RF64 or BW64 file, which must come first: the data chunk's 64-bit size.
bool ReadDs64(ByteSource& file, uint64_t& dataSize) {
    unsigned char ds64[8 + 16];
    if (!file.ReadAt(12, ds64, sizeof ds64) || std::memcmp(ds64, "ds64", 4) != 0 ||
        Le32(ds64 + 4) < 16) {
        return false;
    }
    dataSize = Le32(ds64 + 16) | static_cast<uint64_t>(Le32(ds64 + 20)) << 32;
    return true;
}

// A data chunk whose size says nothing true: read to the end of the file, and said.
void SizeFromFile(WavLayout& layout, ByteSource& file) {
    const uint64_t declared = layout.dataDeclared;
    const uint64_t streamed = layout.Streamed();
    if (declared == 0xFFFFFFFFu && !layout.rf64 && streamed < declared) {
        layout.sizeNote =
            "the data chunk declares 0xFFFFFFFF bytes (as a program writing to a "
            "pipe leaves it): its samples are read to the end of the file";
        layout.readToEnd = true;
        return;
    }
    if (declared >= streamed) return;
    const uint64_t after = layout.dataOffset + declared + (declared & 1u);
    if (ChunkAt(file, after, layout.fileSize, layout.bigEndian))
        return;  // a chunk follows: the size is true
    if (declared == 0 || declared == 0xFFFFFFFFu) {
        layout.sizeNote = "the data chunk declares " +
                          std::string(declared == 0 ? "0 bytes" : "0xFFFFFFFF bytes") +
                          " (as a recorder that stopped, or a program writing to a pipe, "
                          "leaves it): its samples are read to the end of the file";
    } else if (streamed >= kFourGiB && streamed % kFourGiB == declared) {
        layout.sizeNote =
            "the data chunk's size has wrapped past 4 GiB: its samples are read to "
            "the end of the file";
    } else {
        return;
    }
    layout.readToEnd = true;
}

}  // namespace

bool ReadWavLayout(ByteSource& file, WavLayout& layout) {
    layout = WavLayout{};
    layout.fileSize = file.Size();
    unsigned char header[12];
    if (!file.ReadAt(0, header, sizeof header) || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return true;
    }
    uint64_t ds64Data = 0;
    if (std::memcmp(header, "RF64", 4) == 0 || std::memcmp(header, "BW64", 4) == 0) {
        layout.rf64 = ReadDs64(file, ds64Data);
        if (!layout.rf64) {
            layout.riff = true;
            layout.damage = "an RF64 file without the ds64 chunk that holds its sizes";
            return true;
        }
    } else if (std::memcmp(header, "RIFX", 4) == 0) {
        layout.bigEndian = true;
    } else if (std::memcmp(header, "RIFF", 4) != 0) {
        return true;
    }
    layout.riff = true;
    // Walks the chunks by their stated sizes, with the pad byte RIFF puts after an odd one; a
    // chunk that claims more than the file holds ends the walk. After the data chunk only what
    // looks like a chunk is read as one: the rest is bytes after the data, said once.
    for (uint64_t position = 12; position + 8 <= layout.fileSize;) {
        if (layout.hasData && !ChunkAt(file, position, layout.fileSize, layout.bigEndian)) break;
        unsigned char chunk[8];
        if (!file.ReadAt(position, chunk, sizeof chunk)) break;
        ChunkInfo info{std::string(reinterpret_cast<char*>(chunk), 4), position,
                       U32(chunk + 4, layout.bigEndian)};
        if (layout.chunks.size() < kMostChunks) {
            layout.chunks.push_back(info);
        } else {
            ++layout.unlistedChunks;
        }
        uint64_t body = position + 8;
        uint64_t size = info.size;
        if (info.id == "fmt " && !layout.hasFormat) {
            layout.formatFirst =
                layout.chunks.size() == 1 || (layout.rf64 && layout.chunks.size() == 2);
            ReadFormat(file, body, info.size, layout);
        } else if (info.id == "data" && !layout.hasData) {
            layout.hasData = true;
            layout.dataOffset = body;
            if (layout.rf64 && info.size == 0xFFFFFFFFu) size = ds64Data;
            layout.dataDeclared = size;
            SizeFromFile(layout, file);
            if (layout.readToEnd) break;
        } else if (layout.hasData) {
            if (layout.chunksAfterData.size() < kMostChunks)
                layout.chunksAfterData.push_back(info.id);
        } else if (!(layout.rf64 && info.id == "ds64")) {
            if (layout.chunksBeforeData.size() < kMostChunks) {
                layout.chunksBeforeData.push_back(info.id);
            }
        }
        uint64_t end = body + size + (size & 1u);
        // Some writers leave out the pad byte after an odd chunk; the next id tells.
        if ((size & 1u) != 0 && !IdAt(file, end) && IdAt(file, end - 1)) --end;
        if (body + size > layout.fileSize) {
            if (info.id != "data" && layout.damage.empty()) {
                layout.damage = "the " + info.id + " chunk at byte " + std::to_string(position) +
                                " declares " + std::to_string(info.size) +
                                " bytes but the file ends " +
                                std::to_string(layout.fileSize - body) + " bytes into it";
            }
            break;
        }
        position = end;
    }
    if (!layout.hasFormat && layout.damage.empty()) layout.damage = "no fmt chunk";
    if (!layout.hasData && layout.damage.empty()) layout.damage = "no data chunk";
    return true;
}

bool IsWavName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".wav";
}

long DefaultBandwidth(const std::string& path) {
    WavLayout layout;
    if (IsWavName(path) && ReadWavLayout(path, layout) && layout.hasFormat && layout.channels > 0) {
        return 2L * layout.channels;
    }
    return 4;
}

}  // namespace tool
