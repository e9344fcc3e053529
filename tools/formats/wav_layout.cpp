#include "formats/wav_layout.h"

#include <cctype>
#include <cstring>

namespace tool {
namespace {

using riff::Le16;
using riff::Le32;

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
    layout.formatTag = Le16(format);
    layout.channels = Le16(format + 2);
    layout.sampleRate = Le32(format + 4);
    layout.blockAlign = Le16(format + 12);
    layout.bitsPerSample = Le16(format + 14);
    if (layout.formatTag == kFormatExtensible && wanted >= 40 && Le16(format + 16) >= 22) {
        layout.validBits = Le16(format + 18);
        layout.channelMask = Le32(format + 20);
        if (std::memcmp(format + 28, riff::kGuidTail, riff::kGuidTailSize) == 0 &&
            Le16(format + 26) == 0) {
            layout.subFormat = Le16(format + 24);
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

bool ReadWavLayout(ByteSource& file, WavLayout& layout) {
    layout = WavLayout{};
    layout.fileSize = file.Size();
    unsigned char header[12];
    if (!file.ReadAt(0, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        return true;
    }
    layout.riff = true;
    // Walks the chunks by their stated sizes, with the pad byte RIFF puts after an odd one; a
    // chunk that claims more than the file holds ends the walk.
    for (uint64_t position = 12; position + 8 <= layout.fileSize;) {
        unsigned char chunk[8];
        if (!file.ReadAt(position, chunk, sizeof chunk)) break;
        ChunkInfo info{std::string(reinterpret_cast<char*>(chunk), 4), position, Le32(chunk + 4)};
        layout.chunks.push_back(info);
        uint64_t body = position + 8;
        if (info.id == "fmt " && !layout.hasFormat) {
            layout.formatFirst = layout.chunks.size() == 1;
            ReadFormat(file, body, info.size, layout);
        } else if (info.id == "data" && !layout.hasData) {
            layout.hasData = true;
            layout.dataOffset = body;
            layout.dataDeclared = info.size;
        } else if (layout.hasData) {
            layout.chunksAfterData.push_back(info.id);
        } else {
            layout.chunksBeforeData.push_back(info.id);
        }
        uint64_t end = body + info.size + (info.size & 1u);
        // Some writers leave out the pad byte after an odd chunk; the next id tells.
        if ((info.size & 1u) != 0 && !IdAt(file, end) && IdAt(file, end - 1)) --end;
        if (body + info.size > layout.fileSize) {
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
