#include "compare/residual_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compare/block_sums.h"
#include "compare/chunk_model.h"
#include "compare/damage_spans.h"
#include "compare/level_along.h"
#include "compare/residual_blocks.h"
#include "compare/residual_floor.h"
#include "compare/span_builder.h"
#include "compare/unjudged_edges.h"

namespace tool {
namespace {

// Blocks of the residual that dropouts and glitches are judged in, and their least length.
constexpr double kBlockSeconds = 0.00025;
constexpr size_t kLeastBlockFrames = 8;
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
        SizeChunks(channels);
        const std::vector<double> powerGains = PowerGains();
        // First the floor, from every block of the file, and the SNR.
        const WholeFile whole = SumWholeFile(block, powerGains);
        const std::vector<double> floor = FloorsAndSnr(whole, block);
        // The level and the SNR along the file, before the chunks become the levels around them.
        std::vector<double> sound(channels);
        for (size_t j = 0; j < channels; ++j) {
            sound[j] = kSoundOverNoise *
                       std::max(floor[j], kLeastNoise * static_cast<double>(block)) /
                       static_cast<double>(block);
        }
        LevelsAlong(chunks_, expected_, sound, chunk_, sent_.Rate(), result_);
        // Then the spans, each block against the level around it, where one may stand.
        const std::vector<Bounds> bounds = BoundsOf(whole, floor, powerGains, block);
        PlaceLevelsAround(bounds, block);
        std::vector<SpanBuilder> dropouts(channels), glitches(channels);
        FindDamage(block, bounds, dropouts, glitches);
        const double blockSeconds = static_cast<double>(block) / sent_.Rate();
        for (size_t j = 0; j < channels; ++j) {
            ListDamage(dropouts[j], glitches[j], blockSeconds, bounds[j].noise,
                       static_cast<uint32_t>(j + 1), result_);
        }
        return DepartedStretches();
    }

  private:
    // What the first pass sums of each channel over the whole file.
    struct WholeFile {
        std::vector<double> fitted;  // energy of SENT through the filter
        std::vector<double> left;    // energy of the residual
        std::vector<FloorHistogram> floors;
        uint64_t blocks = 0;  // of each channel
    };

    // What the second pass judges a channel's blocks against, each over a block.
    struct Bounds {
        double noise;      // the residual's floor, or the least floor
        double least;      // the least departure
        double powerGain;  // from SENT's energy to RECEIVED's
    };

    // Every chunk's figures, zero, in chunks of kChunkSeconds of SENT.
    void SizeChunks(size_t channels) {
        chunk_ = std::max<size_t>(1, static_cast<size_t>(kChunkSeconds * sent_.Rate()));
        chunks_.assign(channels, std::vector<float>(sent_.Frames() / chunk_ + 1, 0.0f));
        peaks_ = chunks_;
        loudest_ = chunks_;
        expected_ = chunks_;
        receivedLevel_ = chunks_;
        mayDrop_.assign(channels, std::vector<bool>(chunks_[0].size(), false));
    }

    std::vector<double> PowerGains() const {
        std::vector<double> powerGains(result_.channels.size());
        for (size_t j = 0; j < powerGains.size(); ++j) {
            powerGains[j] = std::pow(10.0, result_.channels[j].gainDb / 10);
        }
        return powerGains;
    }

    // The first pass, over every block of the segments: each chunk's figures, and each
    // channel's sums and floor.
    WholeFile SumWholeFile(size_t block, const std::vector<double>& powerGains) {
        const size_t channels = result_.channels.size();
        WholeFile whole{std::vector<double>(channels), std::vector<double>(channels),
                        std::vector<FloorHistogram>(channels), 0};
        Residuals(block, result_.segments, "judging",
                  [&](size_t j, size_t at, const BlockSums& sums) {
                      AddToChunk(j, at / chunk_, sums, powerGains[j], block);
                      whole.fitted[j] += sums.expected;
                      whole.left[j] += sums.residual;
                      if (j == 0) ++whole.blocks;
                      whole.floors[j].Add(sums.residual, block);
                  });
        return whole;
    }

    // A block's share of chunk k's figures: the chunk's mean square of residual and its largest
    // sample, for the level and the peaks around it; its loudest block, and whether a block of
    // it may have dropped out, for whether it need be judged at all.
    void AddToChunk(size_t j, size_t k, const BlockSums& sums, double powerGain, size_t block) {
        float& peak = peaks_[j][k];
        peak = std::max(peak, static_cast<float>(sums.largest));
        float& loudest = loudest_[j][k];
        loudest = std::max(loudest, static_cast<float>(sums.residual));
        if (MayDrop(sums, powerGain, block)) mayDrop_[j][k] = true;
        const auto chunk = static_cast<double>(chunk_);
        chunks_[j][k] += static_cast<float>(sums.residual / chunk);
        expected_[j][k] += static_cast<float>(sums.expected / chunk);
        receivedLevel_[j][k] += static_cast<float>(sums.received / chunk);
    }

    // Each channel's floor over a block, its median block, and the SNRs, each channel's and
    // the whole comparison's.
    std::vector<double> FloorsAndSnr(const WholeFile& whole, size_t block) {
        const size_t channels = result_.channels.size();
        std::vector<double> floor(channels);
        for (size_t j = 0; j < channels; ++j) {
            floor[j] = whole.floors[j].Median(block);
            ChannelMatch& match = result_.channels[j];
            match.floorRms = std::sqrt(floor[j] / static_cast<double>(block));
            match.snrDb =
                10 * std::log10(std::max(1e-30, whole.fitted[j]) / std::max(1e-30, whole.left[j]));
        }
        double allFitted = 0, allLeft = 0;
        for (size_t j = 0; j < channels; ++j) {
            allFitted += whole.fitted[j];
            allLeft += whole.left[j];
        }
        result_.snrDb = 10 * std::log10(std::max(1e-30, allFitted) / std::max(1e-30, allLeft));
        return floor;
    }

    std::vector<Bounds> BoundsOf(const WholeFile& whole, const std::vector<double>& floor,
                                 const std::vector<double>& powerGains, size_t block) const {
        std::vector<Bounds> bounds;
        for (size_t j = 0; j < floor.size(); ++j) {
            const double noise = std::max(floor[j], kLeastNoise * static_cast<double>(block));
            // A departure 60 dB below the channel's mean level is no damage: it is what is left
            // where a sound starts or ends, even when the floor between is far lower.
            const double least = kLeastDeparture * whole.fitted[j] /
                                 static_cast<double>(std::max<uint64_t>(1, whole.blocks));
            bounds.push_back({noise, least, powerGains[j]});
        }
        return bounds;
    }

    // The levels and peaks around each chunk, from the chunks that carry SENT, the levels held
    // to what the channel's steady departure explains there.
    void PlaceLevelsAround(const std::vector<Bounds>& bounds, size_t block) {
        const size_t channels = result_.channels.size();
        departed_.clear();
        for (size_t j = 0; j < channels; ++j) departed_.push_back(Departed(j));
        largest_ = peaks_;
        LevelsAround();
        for (size_t j = 0; j < channels; ++j) {
            HoldToSteadyDeparture(chunks_[j], expected_[j], own_[j],
                                  bounds[j].noise / static_cast<double>(block), kSoundOverNoise);
        }
    }

    // The second pass, over the stretches where damage may stand: each block judged a part of a
    // dropout, of a glitch, or of neither.
    void FindDamage(size_t block, const std::vector<Bounds>& bounds,
                    std::vector<SpanBuilder>& dropouts, std::vector<SpanBuilder>& glitches) {
        Residuals(
            block, Judged(block), "judging where damage may stand",
            [&](size_t j, size_t at, const BlockSums& sums) {
                if (NearJump(result_.segments, sent_.Rate(), at, block) ||
                    NearFileEdge(sent_.Frames(), sent_.Rate(), at, block)) {
                    return;
                }
                const double t = static_cast<double>(at) / sent_.Rate();
                const double length = static_cast<double>(block) / sent_.Rate();
                if (DropsOut(sums, bounds[j])) {
                    dropouts[j].Add(t, length);
                } else if (!FilterTail(sums, bounds[j]) && Departs(j, at, block, sums, bounds[j])) {
                    glitches[j].Add(t, length, sums.residual, sums.received, sums.largest);
                }
            });
    }

    // A dropout where SENT itself has sound, as well as SENT through the filter: a long filter
    // smears a little of each onset before it, into RECEIVED's silence.
    static bool DropsOut(const BlockSums& sums, const Bounds& b) {
        return sums.expected >= kSoundOverNoise * b.noise &&
               b.powerGain * sums.sent >= kSoundOverNoise * b.noise &&
               sums.received <= kSilenceOverNoise * b.noise;
    }

    // Both quiet, and the residual is the filter's own tail: a long filter fitted to a little
    // noise rings on a little after each sound, where RECEIVED, rightly, is silent.
    static bool FilterTail(const BlockSums& sums, const Bounds& b) {
        return sums.received * kQuietTail < sums.residual &&
               b.powerGain * sums.sent * kQuietTail < sums.residual;
    }

    // Whether channel j's block at `at` is a glitch's or a click's: anywhere in a chunk that
    // departs altogether, above the floor; elsewhere far above the level around it as well as
    // above what the filter leaves of the signal, or a single sample above the peaks around it.
    bool Departs(size_t j, size_t at, size_t block, const BlockSums& sums, const Bounds& b) const {
        const double expected = sums.expected, residual = sums.residual, largest = sums.largest;
        const double noise = b.noise, least = b.least;
        const double around = chunks_[j][at / chunk_];
        const double peaksAround = peaks_[j][at / chunk_];
        return (departed_[j][at / chunk_] &&
                residual >= std::max(kGlitchOverNoise * noise, least)) ||
               (residual >=
                    std::max({kGlitchOverNoise * noise, kGlitchOverSignal * expected, least}) &&
                residual >= kLocalRise * around * static_cast<double>(block)) ||
               (largest >= std::max(kClickOverNoise * std::sqrt(noise / block),
                                    kClickOverSignal * std::sqrt(expected / block)) &&
                largest >= kClickOverPeaks * peaksAround &&
                (around >= kQuietAround || largest >= kClickDeviation));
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
