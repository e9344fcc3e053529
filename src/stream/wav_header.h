// The check a file named *.wav must pass before it is streamed: RIFF, 16-bit PCM, a data chunk
// behind at most one other chunk, and as many channels as the stream's bandwidth carries.
#pragma once

#include <cstdint>

#include "platform/file_access.h"

namespace sonaq {

extern const char kRiffHeaderText[];
extern const char kFmtChunkText[];
extern const char kSampleRateText[];
extern const char kFmtLayoutText[];
extern const char kIncompleteChunkText[];
extern const char kDataChunkText[];
extern const char kChannelsText[];

struct WavHeaderCheck {
    const char* failure = nullptr;    // null when the header passed
    bool sampleRateMismatch = false;  // the warning comes before any failure
    int32_t dataOffset = 0;           // position of the first sample when passed
};

// Reads from the file's current position. On a pass the file stands at the first sample.
WavHeaderCheck CheckWavHeader(platform::File* file, uint32_t bandwidth, int32_t rateSelector);

}  // namespace sonaq
