#include "compare/residual_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compare/block_sums.h"
#include "compare/chunk_model.h"
#include "compare/residual_blocks.h"
#include "compare/span_builder.h"

namespace tool {
namespace {

// Blocks of the residual that dropouts and glitches are judged in, and their least length.
constexpr double kBlockSeconds = 0.00025;
constexpr size_t kLeastBlockFrames = 8;
// The residual's floor is its median block, found in a histogram of 0.1 dB bins from -300 dB.
constexpr double kFloorLowestDb = -300;
constexpr double kFloorBinsPerDb = 10;
constexpr size_t kFloorBins = 3000;
// A floor no lower than 120 dB below full scale: two copies that differ only in their last bits
// have no noise to speak of.
constexpr double kLeastNoise = 1e-12;
// SENT has sound 20 dB above RECEIVED's noise; RECEIVED is silent within 6 dB of it.
constexpr double kSoundOverNoise = 100;
constexpr double kSilenceOverNoise = 4;
// A glitch departs 20 dB above the residual's floor, a single sample (a click) 20 dB above the
// floor's RMS...
constexpr double kGlitchOverNoise = 100;
constexpr double kClickOverNoise = 10;
constexpr double kClickDeviation = 0.025;
// ... and above what the fitted filter leaves of the signal itself where it changes fast: a
// twentieth of the block's energy, a single sample a tenth of its level; and above 60 dB below
// the channel's mean level.
constexpr double kGlitchOverSignal = 0.05;
constexpr double kClickOverSignal = 0.1;
constexpr double kLeastDeparture = 1e-6;
// A dropout is at least this long.
constexpr double kShortestDropoutSeconds = 0.001;
// A departure no longer than this is a click, a longer one a glitch.
constexpr double kLongestClickSeconds = 0.0011;
// Damage is local: a block departs only where its residual stands this far above the residual's
// own level around it (20 dB), a single sample where it stands 12 dB above the residual's peaks
// around it (the largest sample of a 10 ms chunk is about its 99.8th percentile, whatever the
// residual's shape: a codec's error has longer tails than noise). The level and the peaks around
// are the medians of the 10 ms chunks either side within 100 ms, the higher of the two sides: a
// filter the fit follows only in part, a codec's varying error and a sound's onset raise both
// sides or the later one, a glitch neither. Where the level around is below kQuietAround
// (-40 dBFS), a single sample must also depart by kClickDeviation: half of the 0.05 of full
// scale a click is found from, as RECEIVED's resampling between two samples spreads it.
constexpr double kLocalRise = 100;
constexpr double kClickOverPeaks = 4;
constexpr double kChunkSeconds = 0.01;
constexpr size_t kChunksAside = 10;
constexpr double kQuietAround = 1e-4;
// Within chunks that depart altogether (compare/chunk_model.h) a block is damage wherever it
// stands above the floor as a glitch does: the chunk has already been judged, and its blocks
// place the damage's edges.
// The stretches left out of the refit reach a chunk beyond the chunks that departed: a fault's
// edges fall within a chunk, and the resamplers ring a little past them.
constexpr size_t kLeftOutAside = 1;
// A block where RECEIVED and SENT both stay this far below the residual holds nothing but
// what the filter makes of the sound around it.
constexpr double kQuietTail = 10;
// Where RECEIVED's timeline jumps, its waveform does too, and the resampler rings with it: so
// near a jump, which is reported as such, the residual is not judged.
constexpr double kJumpGuardSeconds = 0.003;
// Where SENT starts or stops in the middle of a sound, the resamplers ring with its edge: the
// first and last millisecond are not judged.
constexpr double kFileEdgeSeconds = 0.001;
// Stretches judged in the second pass closer than this are read as one.
constexpr double kJoinedSeconds = 1;
// A chunk is judged where its figures come this near a threshold.
constexpr double kNearly = 0.99;

class Judge {
  public:
    Judge(Recording& sent, Recording& received, const Filters& filters, Comparison& result,
          const ProgressSink& progress)
        : sent_(sent),
          received_(received),
          filters_(filters),
          result_(result),
          progress_(progress) {}

    // The residual after each filter: its floor, the SNR, then dropouts and glitches in it.
    // Returns the stretches where some channel departs from SENT altogether.
    std::vector<FrameRange> Run() {
        const size_t block =
            std::max<size_t>(kLeastBlockFrames, static_cast<size_t>(kBlockSeconds * sent_.Rate()));
        const size_t channels = result_.channels.size();
        // First the floor: the median block of residual, from a histogram in 0.1 dB steps.
        std::vector<std::vector<uint64_t>> histogram(channels,
                                                     std::vector<uint64_t>(kFloorBins, 0));
        std::vector<double> fitted(channels), left(channels);
        uint64_t blocks = 0;
        const size_t chunk = std::max<size_t>(1, static_cast<size_t>(kChunkSeconds * sent_.Rate()));
        chunk_ = chunk;
        chunks_.assign(channels, std::vector<float>(sent_.Frames() / chunk + 1, 0.0f));
        peaks_ = chunks_;
        loudest_ = chunks_;
        expected_ = chunks_;
        receivedLevel_ = chunks_;
        mayDrop_.assign(channels, std::vector<bool>(chunks_[0].size(), false));
        std::vector<double> powerGains(channels);
        for (size_t j = 0; j < channels; ++j) {
            powerGains[j] = std::pow(10.0, result_.channels[j].gainDb / 10);
        }
        Residuals(
            block, result_.segments, "judging", [&](size_t j, size_t at, const BlockSums& sums) {
                // Each chunk's mean square of residual and its largest sample, for the level and
                // the peaks around it; its loudest block, and whether a block of it may have
                // dropped out, for whether it need be judged at all.
                float& peak = peaks_[j][at / chunk];
                peak = std::max(peak, static_cast<float>(sums.largest));
                float& loudest = loudest_[j][at / chunk];
                loudest = std::max(loudest, static_cast<float>(sums.residual));
                if (MayDrop(sums, powerGains[j], block)) mayDrop_[j][at / chunk] = true;
                chunks_[j][at / chunk] +=
                    static_cast<float>(sums.residual / static_cast<double>(chunk));
                expected_[j][at / chunk] +=
                    static_cast<float>(sums.expected / static_cast<double>(chunk));
                receivedLevel_[j][at / chunk] +=
                    static_cast<float>(sums.received / static_cast<double>(chunk));
                fitted[j] += sums.expected;
                left[j] += sums.residual;
                if (j == 0) ++blocks;
                const double db = Decibels(std::max(1e-30, sums.residual / block));
                histogram[j][static_cast<size_t>(
                    std::clamp((db - kFloorLowestDb) * kFloorBinsPerDb, 0.0, kFloorBins - 1.0))]++;
            });
        std::vector<double> floor(channels);
        for (size_t j = 0; j < channels; ++j) {
            uint64_t all = 0;
            for (uint64_t n : histogram[j]) all += n;
            uint64_t seen = 0;
            size_t bin = 0;
            for (; bin < histogram[j].size() && seen * 2 < all; ++bin) seen += histogram[j][bin];
            floor[j] =
                std::pow(10.0, (static_cast<double>(bin) / kFloorBinsPerDb + kFloorLowestDb) / 10) *
                block;
            ChannelMatch& match = result_.channels[j];
            match.floorRms = std::sqrt(floor[j] / static_cast<double>(block));
            match.snrDb = 10 * std::log10(std::max(1e-30, fitted[j]) / std::max(1e-30, left[j]));
        }
        double allFitted = 0, allLeft = 0;
        for (size_t j = 0; j < channels; ++j) {
            allFitted += fitted[j];
            allLeft += left[j];
        }
        result_.snrDb = 10 * std::log10(std::max(1e-30, allFitted) / std::max(1e-30, allLeft));
        LevelAlong();
        departed_.clear();
        for (size_t j = 0; j < channels; ++j) departed_.push_back(Departed(j));
        // Then the spans, each block against the level around it, where one may stand.
        largest_ = peaks_;
        LevelsAround();
        for (size_t j = 0; j < channels; ++j) {
            const double noise = std::max(floor[j], kLeastNoise * static_cast<double>(block));
            HoldToSteadyDeparture(chunks_[j], expected_[j], own_[j],
                                  noise / static_cast<double>(block), kSoundOverNoise);
        }
        std::vector<SpanBuilder> dropouts(channels), glitches(channels);
        Residuals(
            block, Judged(block), "judging where damage may stand",
            [&](size_t j, size_t at, const BlockSums& sums) {
                const double expected = sums.expected, residual = sums.residual,
                             largest = sums.largest;
                // A floor no lower than 120 dB below full scale: two copies that differ only in
                // their last bits have no noise to speak of.
                const double noise = std::max(floor[j], kLeastNoise * static_cast<double>(block));
                // Nor does a departure 60 dB below the channel's mean level: what is left where a
                // sound starts or ends, even when the floor between is far lower.
                const double least = kLeastDeparture * fitted[j] /
                                     static_cast<double>(std::max<uint64_t>(1, blocks));
                if (NearJump(at, block) || NearFileEdge(at, block)) return;
                const double around = chunks_[j][at / chunk_];
                const double peaksAround = peaks_[j][at / chunk_];
                const double t = static_cast<double>(at) / sent_.Rate();
                const double length = static_cast<double>(block) / sent_.Rate();
                // A dropout where SENT itself has sound, as well as SENT through the filter: a long
                // filter smears a little of each onset before it, into RECEIVED's silence.
                if (expected >= kSoundOverNoise * noise &&
                    powerGains[j] * sums.sent >= kSoundOverNoise * noise &&
                    sums.received <= kSilenceOverNoise * noise) {
                    dropouts[j].Add(t, length);
                } else if (sums.received * kQuietTail < residual &&
                           powerGains[j] * sums.sent * kQuietTail < residual) {
                    // Both quiet, and the residual is the filter's own tail: a long filter fitted
                    // to a little noise rings on a little after each sound, where RECEIVED,
                    // rightly, is silent.
                } else if ((departed_[j][at / chunk_] &&
                            residual >= std::max(kGlitchOverNoise * noise, least)) ||
                           (residual >= std::max({kGlitchOverNoise * noise,
                                                  kGlitchOverSignal * expected, least}) &&
                            residual >= kLocalRise * around * static_cast<double>(block)) ||
                           (largest >= std::max(kClickOverNoise * std::sqrt(noise / block),
                                                kClickOverSignal * std::sqrt(expected / block)) &&
                            largest >= kClickOverPeaks * peaksAround &&
                            (around >= kQuietAround || largest >= kClickDeviation))) {
                    glitches[j].Add(t, length, residual);
                }
            });
        const double blockSeconds = static_cast<double>(block) / sent_.Rate();
        for (size_t j = 0; j < channels; ++j) {
            for (const auto& span : dropouts[j].Spans()) {
                // The blocks a dropout covers only in part, at either end, count half.
                if (span.second + blockSeconds >= kShortestDropoutSeconds) {
                    result_.dropouts.push_back({1000 * (span.first - blockSeconds / 2),
                                                1000 * (span.second + blockSeconds),
                                                static_cast<uint32_t>(j + 1), "dropout"});
                }
            }
            result_.unlisted += dropouts[j].Unlisted() + glitches[j].Unlisted();
            for (const auto& span : glitches[j].Spans()) {
                // Where a dropout begins or ends the residual jumps: that is the dropout's edge.
                // A silent run too short to be reported is no dropout: what stands around it is
                // the damage, and the dropout's edges are read from RECEIVED itself after.
                bool edge = false;
                for (const auto& dropout : dropouts[j].Spans()) {
                    if (dropout.second + blockSeconds < kShortestDropoutSeconds) continue;
                    edge = edge || (span.first < dropout.first + dropout.second + kMergeSeconds &&
                                    span.first + span.second > dropout.first - kMergeSeconds);
                }
                if (edge) continue;
                result_.glitches.push_back(
                    {1000 * span.first, 1000 * span.second, static_cast<uint32_t>(j + 1),
                     span.second <= kLongestClickSeconds ? "click" : "glitch"});
            }
        }
        return DepartedStretches();
    }

    // Which of channel j's chunks depart from SENT altogether (kDepartedShare).
    std::vector<bool> Departed(size_t j) const {
        const std::vector<float>& yy = expected_[j];
        const ChunkShares model =
            DepartedChunks(yy, receivedLevel_[j], chunks_[j], kSoundOverNoise * kLeastNoise);
        std::vector<bool> departed = model.departed;
        const std::vector<double>& shares = model.shares;
        // Where the channel map found another SENT channel carried, every chunk departs, and so
        // do those before it, back to where the change began within the second before.
        for (const MapStretch& stretch : result_.channelMap) {
            if (stretch.received != j + 1 || stretch.sent == 0 ||
                stretch.sent == result_.channels[j].sent) {
                continue;
            }
            const auto first = static_cast<size_t>(stretch.startSeconds * sent_.Rate()) / chunk_;
            const auto end = std::min(
                yy.size(), static_cast<size_t>(stretch.endSeconds * sent_.Rate()) / chunk_ + 1);
            for (size_t k = first; k < end; ++k) departed[k] = true;
            const size_t earliest = first > static_cast<size_t>(sent_.Rate()) / chunk_
                                        ? first - static_cast<size_t>(sent_.Rate()) / chunk_
                                        : 0;
            for (size_t k = first; k > earliest && shares[k - 1] >= kDepartedShare; --k) {
                departed[k - 1] = true;
            }
        }
        return departed;
    }

    // The chunks some channel departed in, a chunk either side, as SENT's frames.
    std::vector<FrameRange> DepartedStretches() const {
        std::vector<FrameRange> stretches;
        const auto chunk = static_cast<int64_t>(chunk_);
        const auto aside = static_cast<int64_t>(kLeftOutAside) * chunk;
        for (size_t k = 0; k < chunks_[0].size(); ++k) {
            bool any = false;
            for (const std::vector<bool>& departed : departed_) any = any || departed[k];
            if (!any) continue;
            const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(k) * chunk - aside);
            const int64_t end = static_cast<int64_t>(k + 1) * chunk + aside;
            if (!stretches.empty() && first <= stretches.back().end) {
                stretches.back().end = end;
            } else {
                stretches.push_back({first, end});
            }
        }
        return stretches;
    }

    // The residual's level along the file for the picture, from the chunks' mean squares,
    // before they become the levels around them.
    void LevelAlong() {
        const size_t chunks = chunks_[0].size();
        const size_t per =
            (chunks + Comparison::kMostLevelPoints - 1) / Comparison::kMostLevelPoints;
        result_.levelSeconds = static_cast<double>(per * chunk_) / sent_.Rate();
        result_.residualDb.assign(chunks_.size(), {});
        for (size_t j = 0; j < chunks_.size(); ++j) {
            for (size_t k = 0; k < chunks; k += per) {
                const size_t end = std::min(chunks, k + per);
                double sum = 0;
                for (size_t i = k; i < end; ++i) sum += chunks_[j][i];
                result_.residualDb[j].push_back(static_cast<float>(
                    Decibels(std::max(1e-30, sum / static_cast<double>(end - k)))));
            }
        }
    }

    // Whether a block's sums could make it part of a dropout, whatever the floor: RECEIVED
    // silent against SENT through the filter and SENT itself, and both above the least floor.
    static bool MayDrop(const BlockSums& sums, double powerGain, size_t block) {
        const double least = kSoundOverNoise * kLeastNoise * static_cast<double>(block);
        const double sound = std::min(sums.expected, powerGain * sums.sent);
        return sound >= least && sums.received * kSoundOverNoise <= kSilenceOverNoise * sound;
    }

    // The stretches of the segments the second pass need judge: the 10 ms chunks where some
    // block stands far enough above the level around it, a sample above the peaks around it, or
    // a block may have dropped out, in any channel; elsewhere no block can be damage. Each
    // stretch starts on the segment's own grid of blocks, so that its blocks are the first
    // pass's, and stretches closer than kJoinedSeconds are one, as each costs a new start of
    // the resamplers.
    std::vector<Segment> Judged(size_t block) const {
        const size_t chunks = chunks_[0].size();
        std::vector<bool> judged(chunks, false);
        for (size_t j = 0; j < chunks_.size(); ++j) {
            for (size_t k = 0; k < chunks; ++k) {
                // A little below each threshold, as the chunk's figures are kept as floats; and
                // never where nothing is left, which no floor lets through.
                const double rise = kNearly * kLocalRise * static_cast<double>(block);
                judged[k] = judged[k] || mayDrop_[j][k] || departed_[j][k] ||
                            (loudest_[j][k] > 0 && loudest_[j][k] >= rise * chunks_[j][k]) ||
                            (largest_[j][k] > 0 &&
                             largest_[j][k] >= kNearly * kClickOverPeaks * peaks_[j][k]);
            }
        }
        const auto join = static_cast<int64_t>(kJoinedSeconds * sent_.Rate());
        const auto chunk = static_cast<int64_t>(chunk_);
        const auto step = static_cast<int64_t>(block);
        std::vector<Segment> stretches;
        for (const Segment& segment : result_.segments) {
            const size_t firstStretch = stretches.size();
            for (size_t k = static_cast<size_t>(segment.first / chunk);
                 k < chunks && static_cast<int64_t>(k) * chunk < segment.end; ++k) {
                if (!judged[k]) continue;
                // The blocks whose first frame lies in the chunk.
                auto grid = [&](int64_t frame) {
                    const int64_t n = std::max<int64_t>(0, frame - segment.first);
                    return segment.first + (n + step - 1) / step * step;
                };
                Segment stretch = segment;
                stretch.first = grid(static_cast<int64_t>(k) * chunk);
                stretch.end = std::min(segment.end, grid(static_cast<int64_t>(k + 1) * chunk));
                if (stretch.end <= stretch.first) continue;
                if (stretches.size() > firstStretch &&
                    stretch.first - stretches.back().end <= join) {
                    stretches.back().end = stretch.end;
                } else {
                    stretches.push_back(stretch);
                }
            }
        }
        return stretches;
    }

    // Each chunk's level around it, from every chunk's mean square of residual, and its peak
    // around it, from every chunk's largest sample: the higher of the medians either side.
    // Chunks where RECEIVED departs from SENT altogether are no reference for the level around
    // their neighbours, nor for their own: the nearest chunks that carry SENT are.
    void LevelsAround() {
        own_ = chunks_;
        for (size_t j = 0; j < chunks_.size(); ++j) {
            LevelAround(chunks_[j], departed_[j], kChunksAside);
            LevelAround(peaks_[j], departed_[j], kChunksAside);
        }
    }

    // Whether the block of `frames` from SENT's frame `at` lies near an edge between segments.
    bool NearJump(size_t at, size_t frames) const {
        const double guard = kJumpGuardSeconds * sent_.Rate();
        const std::vector<Segment>& segments = result_.segments;
        for (size_t k = 0; k + 1 < segments.size(); ++k) {
            for (double edge : {static_cast<double>(segments[k].end),
                                static_cast<double>(segments[k + 1].first)}) {
                if (static_cast<double>(at + frames) > edge - guard &&
                    static_cast<double>(at) < edge + guard) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether the block of `frames` from SENT's frame `at` lies within kFileEdgeSeconds of SENT's
    // first or last frame.
    bool NearFileEdge(size_t at, size_t frames) const {
        const double guard = kFileEdgeSeconds * sent_.Rate();
        return static_cast<double>(at) < guard ||
               static_cast<double>(at + frames) > static_cast<double>(sent_.Frames()) - guard;
    }

    template <typename Sink>
    void Residuals(size_t block, const std::vector<Segment>& stretches, const char* pass,
                   Sink sink) {
        ForEachResidualBlock(sent_, received_, filters_, result_, block, stretches, progress_, pass,
                             sink);
    }

    std::vector<std::vector<float>> chunks_;
    std::vector<std::vector<float>> peaks_;  // each chunk's largest residual sample
    // Each chunk's own, when chunks_ and peaks_ hold the levels around them: its largest sample,
    // its loudest block, and whether a block of it may have dropped out.
    std::vector<std::vector<float>> largest_;
    std::vector<std::vector<float>> loudest_;
    std::vector<std::vector<bool>> mayDrop_;
    // Each chunk's mean square of SENT through the filter, and of residual before it became the
    // level around.
    std::vector<std::vector<float>> expected_;
    std::vector<std::vector<float>> own_;
    std::vector<std::vector<float>> receivedLevel_;  // each chunk's mean square of RECEIVED
    std::vector<std::vector<bool>> departed_;        // each chunk's, by Departed()
    size_t chunk_ = 1;
    Recording& sent_;
    Recording& received_;
    const Filters& filters_;
    Comparison& result_;
    const ProgressSink& progress_;
};

}  // namespace

std::vector<FrameRange> JudgeResidual(Recording& sent, Recording& received, const Filters& filters,
                                      Comparison& result, const ProgressSink& progress) {
    return Judge(sent, received, filters, result, progress).Run();
}

}  // namespace tool
