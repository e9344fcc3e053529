#include "compare/unjudged_edges.h"

namespace tool {
namespace {

// Where RECEIVED's timeline jumps, its waveform does too, and the resampler rings with it: so
// near a jump, which is reported as such, the residual is not judged.
constexpr double kJumpGuardSeconds = 0.003;
// Where SENT starts or stops in the middle of a sound, the resamplers ring with its edge: the
// first and last millisecond are not judged.
constexpr double kFileEdgeSeconds = 0.001;

}  // namespace

bool NearJump(const std::vector<Segment>& segments, double rate, size_t at, size_t frames) {
    const double guard = kJumpGuardSeconds * rate;
    for (size_t k = 0; k + 1 < segments.size(); ++k) {
        for (double edge :
             {static_cast<double>(segments[k].end), static_cast<double>(segments[k + 1].first)}) {
            if (static_cast<double>(at + frames) > edge - guard &&
                static_cast<double>(at) < edge + guard) {
                return true;
            }
        }
    }
    return false;
}

bool NearFileEdge(uint64_t sentFrames, double rate, size_t at, size_t frames) {
    const double guard = kFileEdgeSeconds * rate;
    return static_cast<double>(at) < guard ||
           static_cast<double>(at + frames) > static_cast<double>(sentFrames) - guard;
}

}  // namespace tool
