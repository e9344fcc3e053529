// What the readers of chunked containers (AIFF, W64, CAF) say of chunks that do not add up, in
// one wording, so that check's findings read alike whatever the container.
#pragma once

#include <cstdint>
#include <string>

#include "formats/audio_file.h"
#include "util/text_format.h"

namespace tool {

// A chunk at byte `position` that declares `declared` bytes where the file holds `held` of them.
inline std::string ChunkPastTheEnd(const std::string& id, uint64_t position, uint64_t declared,
                                   uint64_t held) {
    return Printed(
        "the %s chunk at byte %llu declares %llu bytes but the file ends %llu bytes "
        "into it",
        id.c_str(), static_cast<unsigned long long>(position),
        static_cast<unsigned long long>(declared), static_cast<unsigned long long>(held));
}

// After the last chunk: a file without the chunk that says what its samples are
// (`describing`) has samples of no known encoding; one without data holds none.
inline void NoteMissingChunks(AudioFile& file, bool described, const char* describing, bool data) {
    if (!described) {
        if (file.damage.empty()) file.damage = std::string("no ") + describing + " chunk";
        file.encoding = SampleEncoding::kUnsupported;
    } else if (!data && file.damage.empty()) {
        file.damage = "no data chunk";
    }
}

}  // namespace tool
