#include "compare/damage_spans.h"

#include <algorithm>
#include <vector>

namespace tool {
namespace {

// A dropout is at least this long.
constexpr double kShortestDropoutSeconds = 0.001;
// A click is a single sample: a departure no longer than this whose largest sample holds at
// least this share of its energy. Resampled between two samples, a single sample keeps 0.4 of
// its energy in the largest; a millisecond of noise or of other sound keeps under 0.2.
constexpr double kLongestClickSeconds = 0.0011;
constexpr double kClickShare = 0.25;
// Where a dropout begins or ends the residual jumps, and the resamplers and the fitted filter
// ring on from there for a few milliseconds: a departure beside a dropout is that dropout's edge
// unless it runs on for longer than a chunk of the judge's (10 ms) with sound of its own.
constexpr double kLongestEdgeSeconds = 0.01;
// RECEIVED carries sound of its own where it has sound, 20 dB above the residual's floor as SENT
// must to make a dropout, and at least half of its energy is left in the residual: otherwise it
// is SENT with an error, or silent where SENT was too quiet to make a dropout of, as when a
// channel falls silent through a pause.
constexpr double kSoundOverFloor = 100;
constexpr double kForeignOfReceived = 0.5;

// A dropout or a glitch, as it is to be reported, in seconds.
struct Piece {
    double start, end;
    bool dropout;
    bool foreign;  // a glitch with sound of its own, longer than an edge
    bool click;
};

std::vector<Piece> PiecesOf(SpanBuilder& dropouts, SpanBuilder& glitches, double blockSeconds,
                            double floor) {
    std::vector<Piece> pieces;
    for (const auto& span : dropouts.Spans()) {
        // The blocks a dropout covers only in part, at either end, count half.
        if (span.second + blockSeconds >= kShortestDropoutSeconds) {
            const double start = span.first - blockSeconds / 2;
            pieces.push_back({start, start + span.second + blockSeconds, true, false, false});
        }
    }
    const std::vector<SpanBuilder::Energies>& energies = glitches.SpanEnergies();
    const auto& spans = glitches.Spans();
    for (size_t i = 0; i < spans.size(); ++i) {
        const SpanBuilder::Energies& e = energies[i];
        const double blocks = spans[i].second / blockSeconds;
        const bool foreign = spans[i].second > kLongestEdgeSeconds &&
                             e.received >= kSoundOverFloor * floor * blocks &&
                             e.residual >= kForeignOfReceived * e.received;
        const bool click = spans[i].second <= kLongestClickSeconds &&
                           e.largest * e.largest >= kClickShare * e.residual;
        pieces.push_back({spans[i].first, spans[i].first + spans[i].second, false, foreign, click});
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.start < b.start; });
    return pieces;
}

void Report(const Piece& piece, uint32_t channel, Comparison& result) {
    const double length = piece.end - piece.start;
    if (piece.dropout) {
        result.dropouts.push_back({1000 * piece.start, 1000 * length, channel, "dropout"});
    } else {
        result.glitches.push_back(
            {1000 * piece.start, 1000 * length, channel, piece.click ? "click" : "glitch"});
    }
}

}  // namespace

// Dropouts and glitches that touch are one fault. Where RECEIVED only fell silent, the glitches
// are the dropouts' edges; where it also carries sound of its own, other sound stands in SENT's
// place, and its own pauses are no dropouts: the whole is one glitch. Other sound pauses where
// both it and SENT fall quiet, too, where nothing is left to judge: what comes less than an
// edge from a stretch of it is part of it.
void ListDamage(SpanBuilder& dropouts, SpanBuilder& glitches, double blockSeconds, double floor,
                uint32_t channel, Comparison& result) {
    result.unlisted += dropouts.Unlisted() + glitches.Unlisted();
    const std::vector<Piece> pieces = PiecesOf(dropouts, glitches, blockSeconds, floor);
    for (size_t first = 0; first < pieces.size();) {
        Piece whole = pieces[first];
        bool anyForeign = whole.foreign;
        size_t end = first + 1;
        for (; end < pieces.size(); ++end) {
            const Piece& next = pieces[end];
            const double gap = anyForeign || next.foreign ? kLongestEdgeSeconds : kMergeSeconds;
            if (next.start >= whole.end + gap) break;
            whole.end = std::max(whole.end, next.end);
            whole.dropout = whole.dropout || next.dropout;
            anyForeign = anyForeign || next.foreign;
        }
        if (anyForeign) {
            whole.dropout = whole.click = false;
            Report(whole, channel, result);
        } else {
            for (size_t i = first; i < end; ++i) {
                if (pieces[i].dropout || !whole.dropout) {
                    Report(pieces[i], channel, result);
                }
            }
        }
        first = end;
    }
}

}  // namespace tool
