// The residual judged a chunk at a time, over the whole channel: an intact channel's residual is
// a share of the signal that stays within a few decibels from chunk to chunk (a codec's error
// follows the music, a clean channel's stays near its floor); a chunk whose residual stands near
// the signal's own level carries no SENT at all.
#pragma once

#include <cstddef>
#include <vector>

namespace tool {

struct ChunkShares {
    std::vector<bool> departed;  // carrying no SENT
    // The residual at the gain the chunks agree on, against SENT through the filter; -1 for a
    // chunk without sound.
    std::vector<double> shares;
};

// Each chunk's mean squares of SENT through the filter, of RECEIVED and of the residual; a chunk
// has sound above `leastSound`.
ChunkShares DepartedChunks(const std::vector<float>& yy, const std::vector<float>& rr,
                           const std::vector<float>& ee, double leastSound);

// Each chunk's level around it: the higher of the medians of the `aside` chunks either side of
// it that are not left out (the nearest such, however far), in place.
void LevelAround(std::vector<float>& c, const std::vector<bool>& leftOut, size_t aside);

// A channel's levels around each chunk held to what its steady departure explains there: `noise`
// per sample, and the share of SENT through the filter (`expected`) that most chunks with sound
// (`soundOverNoise` above the noise) leave of their `own` residual.
void HoldToSteadyDeparture(std::vector<float>& around, const std::vector<float>& expected,
                           const std::vector<float>& own, double noise, double soundOverNoise);

// A share of the signal at or above this leaves a chunk departed however steady the channel.
constexpr double kDepartedShare = 0.1;

}  // namespace tool
