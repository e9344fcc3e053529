// Whether audio arrived intact: SENT as it was played into the bus, RECEIVED as it was recorded at
// the other end. RECEIVED is lined up with SENT to a fraction of a sample, with its clock's drift
// followed along the file; each RECEIVED channel is matched to the SENT channel it carries and a
// short filter fitted to it (gain, polarity, a smooth frequency response); then what is left over
// is searched for dropouts and glitches. Both are compared within the band they share, below 0.9
// of the lower Nyquist frequency. Every pass after the first search streams the files in blocks,
// so memory stays the same whatever their length; the first search's grows with the reach
// searched and the number of channel pairs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compare/aligned_stream.h"
#include "compare/recording.h"

namespace tool {

// Told how far the comparison has come: the pass under way and the part of it done, 0 to 1.
using ProgressSink = std::function<void(const char* pass, double done)>;

// A pass's frames counted as they stream past, the part done told to a sink.
class PassProgress {
  public:
    PassProgress(const ProgressSink& sink, const char* pass, double frames)
        : sink_(sink), pass_(pass), frames_(frames) {
        if (sink_) sink_(pass_, 0);
    }
    void Add(size_t frames) {
        done_ += static_cast<double>(frames);
        if (sink_ && frames_ > 0) sink_(pass_, std::min(1.0, done_ / frames_));
    }

  private:
    const ProgressSink& sink_;
    const char* pass_;
    double frames_;
    double done_ = 0;
};

struct CompareSettings {
    double maxLatency = 3;      // seconds either way the search for the latency reaches
    double maxDriftPpm = 1000;  // the clocks' difference the drift search allows
    ProgressSink progress;      // none: nobody is told
};

// A RECEIVED channel below this gain carries nothing of SENT: it is dead.
constexpr double kDeadGainDb = -60;

struct BandGain {
    double hz;
    double gainDb;
};

struct ChannelMatch {
    uint32_t received;  // from 1
    uint32_t sent;      // the SENT channel it carries, from 1
    double gainDb;      // of the fitted filter at 1 kHz
    bool inverted;
    double correlation;              // of RECEIVED with SENT through the fitted filter
    double snrDb;                    // RECEIVED against SENT after the fit
    double floorRms = 0;             // the residual's typical level, per sample
    std::vector<BandGain> response;  // at the third-octave points where SENT has energy
    bool identical = false;          // every sample that of SENT's channel (identical_samples.h)
};

// A stretch of SENT's time along which a RECEIVED channel carries one SENT channel best.
struct MapStretch {
    double startSeconds;
    double endSeconds;
    uint32_t received;   // from 1
    uint32_t sent;       // from 1
    double correlation;  // of the two along the stretch, at the alignment, before any fit
};

// Where the fitted response is given: the third-octave points, by their nominal frequencies,
// and the few of them the text shows.
constexpr double kThirdOctaveHz[] = {
    20,  25,   31.5, 40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
constexpr double kBandHz[] = {100, 1000, 4000, 8000, 12000, 16000};

struct Span {
    double startMs;  // in SENT's time
    double lengthMs;
    uint32_t channel;  // RECEIVED's, from 1
    std::string kind;  // "dropout", "click", "glitch"
};

// SENT's frames [first, end) stand at RECEIVED's position latency + t * rate ratio * (1 + drift):
// a stretch RECEIVED's timeline runs straight through.
struct Segment {
    int64_t first;
    int64_t end;
    double latency;
};

// Where RECEIVED's timeline jumps: "skip" (SENT's frames lost), "repeat" (played again) or "gap"
// (silence put in), at SENT's time.
struct TimelineJump {
    std::string kind;
    double startMs = 0;
    double frames = 0;  // SENT frames lost or played again; RECEIVED's put in for a gap
};

// The latency over the file, a second at a time.
struct TrackPoint {
    double seconds;  // SENT's second
    double latencyMs;
};

// A filter for each RECEIVED channel, from the SENT channel it carries (compare/response_fit.h):
// tap k weighs SENT's frame t + centre - k for RECEIVED's frame t.
struct Filter {
    std::vector<double> taps;
    size_t centre;
};
using Filters = std::vector<Filter>;

// What a pass chose, and the figures it chose by, in words.
struct Decision {
    std::string pass;
    std::string chose;
};

struct Comparison {
    bool aligned = false;
    std::string problem;        // why no comparison was made; empty when it was
    bool ambiguous = false;     // SENT too periodic to place
    double latencySamples = 0;  // RECEIVED samples before SENT's first sample stands in it
    double latencyMs = 0;
    double latencyEndMs = 0;   // where SENT's last sample stands, less its own time
    double driftPpm = 0;       // RECEIVED's clock against SENT's: positive runs fast
    double wanderSamples = 0;  // the latency's largest departure from the drift's line
    std::vector<TrackPoint> track;
    std::vector<TimelineJump> timeline;
    double snrDb = 0;
    std::vector<ChannelMatch> channels;
    std::vector<std::pair<uint32_t, uint32_t>> alike;  // SENT channels that look the same
    // Which SENT channel each RECEIVED channel carries best along the file, stretch by stretch.
    std::vector<MapStretch> channelMap;
    std::vector<Span> dropouts;
    std::vector<Span> glitches;
    uint64_t unlisted = 0;  // spans beyond the most listed, counted
    double comparedSeconds = 0;
    // The SENT frames compared, from firstFrame to endFrame in the segments RECEIVED lays beside
    // them (compare/aligned_stream.h).
    int64_t firstFrame = 0;
    int64_t endFrame = 0;
    std::vector<Segment> segments;
    double drift = 0;  // RECEIVED's clock runs 1 + drift times SENT's
    // Seconds of SENT with sound that RECEIVED does not cover, before it starts and after it
    // ends: a capture started late or stopped early.
    double missingStartSeconds = 0;
    double missingEndSeconds = 0;
    // The residual's level along SENT from its first frame, per RECEIVED channel, in dB of full
    // scale: a point every `levelSeconds`, at most kMostLevelPoints of them.
    static constexpr size_t kMostLevelPoints = 2000;
    double levelSeconds = 0;
    std::vector<std::vector<float>> residualDb;
    // The SNR over the same points, SENT through the filter against the residual, per RECEIVED
    // channel; NaN where SENT through the filter has no sound (20 dB above the residual's
    // floor): a codec's error follows the signal, and is seen here as it varies.
    std::vector<std::vector<float>> snrAlongDb;
    std::vector<Decision> decisions;  // in the order the passes ran
    // Every channel identical sample for sample, RECEIVED's sample identicalAfter holding SENT's
    // first (negative: RECEIVED starts at SENT's sample -identicalAfter).
    bool identical = false;
    int64_t identicalAfter = 0;
    // Each channel's filter as the residual was last judged through, for the picture: what the
    // channel makes of SENT.
    Filters filters;
};

// The latency search (compare/latency_search.h), the latency track (compare/latency_track.h),
// the response fit (compare/response_fit.h) and the residual judge (compare/residual_judge.h),
// in turn.
Comparison Compare(Recording& sent, Recording& received, const CompareSettings& settings);

// SENT and RECEIVED lined up along a segment of the comparison.
AlignedStream StreamOf(Recording& sent, Recording& received, const Comparison& c,
                       const Segment& segment);

}  // namespace tool
