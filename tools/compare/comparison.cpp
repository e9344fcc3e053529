#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

#include "compare/aligned_stream.h"
#include "signal/fft.h"
#include "signal/fir_fit.h"
#include "signal/resampler.h"
#include "util/numbers.h"

namespace tool {
namespace {

// How long a stretch of SENT the first search for the latency looks at.
constexpr double kSearchSeconds = 4;
// Windows along the file that follow the drift, and how long each is.
constexpr int kDriftWindows = 16;
constexpr double kDriftWindowSeconds = 0.5;
// A correlation below this says the two files have nothing in common.
constexpr double kLeastCorrelation = 0.3;
// Another peak this near the highest makes the latency ambiguous.
constexpr double kAmbiguousPeak = 0.9;
// SENT channels this alike cannot be told apart in RECEIVED.
constexpr double kAlike = 0.9;
// Blocks of the residual that dropouts and glitches are judged in.
constexpr double kBlockSeconds = 0.00025;
// SENT has sound 20 dB above RECEIVED's noise; RECEIVED is silent within 6 dB of it.
constexpr double kSoundOverNoise = 100;
constexpr double kSilenceOverNoise = 4;
// A glitch departs 20 dB above the residual's floor, or a single sample by this much...
constexpr double kGlitchOverNoise = 100;
constexpr double kClickDeviation = 0.05;
// ... and above what the fitted filter leaves of the signal itself where it changes fast: a
// twentieth of the block's energy, a single sample a third of its level; and above 60 dB below
// the channel's mean level.
constexpr double kGlitchOverSignal = 0.05;
constexpr double kClickOverSignal = 0.33;
constexpr double kLeastDeparture = 1e-6;
// Events closer than this are one.
constexpr double kMergeSeconds = 0.001;

double Sq(double x) {
    return x * x;
}

// A whole segment from one rate to another, off line.
std::vector<double> ResampleSegment(const std::vector<double>& in, double inRate, double outRate) {
    ResamplerSettings settings;
    settings.inRate = inRate;
    settings.outRate = outRate;
    Resampler resampler(settings, 1);
    std::vector<float> input(in.begin(), in.end());
    std::vector<float> made(static_cast<size_t>(resampler.OutputFrames(input.size())));
    const float* from = input.data();
    float* to = made.data();
    size_t got = 0;
    for (size_t used = 0; used < input.size() && got < made.size();) {
        Resampled step = resampler.Process(&from, input.size() - used, &to, made.size() - got);
        used += step.inputFrames;
        got += step.outputFrames;
        from += step.inputFrames;
        to += step.outputFrames;
    }
    while (got < made.size()) {
        size_t drained = resampler.Process(nullptr, 0, &to, made.size() - got).outputFrames;
        if (drained == 0) break;
        got += drained;
        to += drained;
    }
    made.resize(got);
    return std::vector<double>(made.begin(), made.end());
}

// The highest value of a correlation within a range, and where it stands between samples.
struct Peak {
    size_t index = 0;
    double position = 0;
    double value = 0;
};

// The correlation between its samples: a sum of sincs, windowed, as the correlation of two
// band-limited signals is itself band-limited.
double Between(const std::vector<double>& values, size_t index, double x) {
    constexpr long kReach = 24;
    double sum = 0;
    for (long k = -kReach; k <= kReach; ++k) {
        long at = static_cast<long>(index) + k;
        if (at < 0 || at >= static_cast<long>(values.size())) continue;
        double d = x - static_cast<double>(k);
        double sinc = std::fabs(d) < 1e-12 ? 1 : std::sin(kPi * d) / (kPi * d);
        double window = 0.5 + 0.5 * std::cos(kPi * d / (kReach + 1));
        sum += values[static_cast<size_t>(at)] * sinc * window;
    }
    return sum;
}

Peak HighestPeak(const std::vector<double>& values, size_t from, size_t to) {
    Peak peak;
    peak.value = -1e300;
    for (size_t i = from; i < to && i < values.size(); ++i) {
        if (values[i] > peak.value) {
            peak.value = values[i];
            peak.index = i;
        }
    }
    // Between the samples, by narrowing the step: a parabola through three samples is off by a
    // tenth of a sample for music's high frequencies, and a clock's drift is a few hundredths of
    // a sample from one end of a file to the other.
    double best = 0;
    double bestValue = peak.value;
    for (double step = 0.25; step > 1e-4; step /= 4) {
        double centre = best;
        for (int k = -4; k <= 4; ++k) {
            double x = centre + k * step;
            if (x < -1 || x > 1) continue;
            double v = Between(values, peak.index, x);
            if (v > bestValue) {
                bestValue = v;
                best = x;
            }
        }
    }
    peak.position = static_cast<double>(peak.index) + best;
    return peak;
}

// Whether another local maximum stands nearly as high as the peak outside the peak's own lobe
// (where the correlation stays above half of it): a periodic signal lines up as well one period
// on, while a drifting clock only spreads the one peak.
bool Ambiguous(const std::vector<double>& values, const Peak& peak, size_t from, size_t to) {
    size_t left = peak.index;
    while (left > from && values[left - 1] >= 0.5 * peak.value) --left;
    size_t right = peak.index;
    while (right + 1 < std::min(to, values.size()) && values[right + 1] >= 0.5 * peak.value) {
        ++right;
    }
    for (size_t i = std::max<size_t>(from, 1); i + 1 < std::min(to, values.size()); ++i) {
        if (i >= left && i <= right) continue;
        if (values[i] >= values[i - 1] && values[i] >= values[i + 1] &&
            values[i] >= kAmbiguousPeak * peak.value) {
            return true;
        }
    }
    return false;
}

double Energy(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return sum;
}

// The first frame where any channel has sound, searched a second at a time.
int64_t FirstSound(Recording& file) {
    const size_t block = static_cast<size_t>(file.Rate());
    Planar frames;
    for (uint64_t at = 0; at < file.Frames(); at += block) {
        file.Read(static_cast<int64_t>(at), block, frames);
        for (size_t i = 0; i < block; ++i) {
            for (const std::vector<double>& channel : frames) {
                if (std::fabs(channel[i]) > 1e-3) return static_cast<int64_t>(at + i);
            }
        }
    }
    return -1;
}

class Comparer {
  public:
    Comparer(Recording& sent, Recording& received, const CompareSettings& settings)
        : sent_(sent),
          received_(received),
          settings_(settings),
          ratio_(received.Rate() / sent.Rate()) {}

    Comparison Run() {
        if (sent_.Frames() == 0) return Refused("SENT holds no samples");
        if (received_.Frames() == 0) return Refused("RECEIVED holds no samples");
        const int64_t sound = FirstSound(sent_);
        if (sound < 0) return Refused("SENT is silent: there is nothing to find in RECEIVED");
        if (FirstSound(received_) < 0) return Refused("RECEIVED is silent: nothing arrived");
        if (!Locate(sound)) return result_;
        FollowDrift();
        if (!Overlap()) return result_;
        Fit();
        Judge();
        return result_;
    }

  private:
    Comparison Refused(const std::string& why) {
        result_.problem = why;
        return result_;
    }

    // SENT's stretch from `first`, at RECEIVED's rate.
    Planar SentAtReceivedRate(int64_t first, size_t frames) {
        Planar planar;
        sent_.Read(first, frames, planar);
        if (ratio_ == 1) return planar;
        for (std::vector<double>& channel : planar) {
            channel = ResampleSegment(channel, sent_.Rate(), received_.Rate());
        }
        return planar;
    }

    // The latency, the channels' match and their polarity, from the first stretch with sound.
    bool Locate(int64_t sound) {
        const size_t length = static_cast<size_t>(
            std::min<double>(kSearchSeconds * sent_.Rate(), static_cast<double>(sent_.Frames())));
        const int64_t start =
            std::max<int64_t>(0, sound - static_cast<int64_t>(sent_.Rate() / 100));
        Planar s = SentAtReceivedRate(start, length);
        const double reach = settings_.maxLatency * received_.Rate();
        const double expected = static_cast<double>(start) * ratio_;
        const int64_t from = static_cast<int64_t>(std::floor(expected - reach));
        const size_t span = static_cast<size_t>(std::ceil(2 * reach)) + s[0].size();
        Planar r;
        received_.Read(from, span, r);
        // The correlations of every pair of channels, their magnitudes summed: swapped and
        // inverted channels line up as well as straight ones.
        std::vector<std::vector<std::vector<double>>> pairs = CrossCorrelations(s, r);
        std::vector<double> total;
        for (size_t i = 0; i < s.size(); ++i) {
            for (size_t j = 0; j < r.size(); ++j) {
                const std::vector<double>& c = pairs[i][j];
                if (total.empty()) total.assign(c.size(), 0.0);
                for (size_t k = 0; k < c.size(); ++k) total[k] += std::fabs(c[k]);
            }
        }
        // Lags that put SENT's stretch within the reach, in the correlation's indices.
        const size_t zero = s[0].size() - 1;
        const size_t lowest = zero;
        const size_t highest = zero + static_cast<size_t>(std::ceil(2 * reach)) + 1;
        Peak peak = HighestPeak(total, lowest, highest);
        // The best pair's correlation coefficient says whether anything lines up at all.
        double best = 0;
        std::vector<double> sentEnergy(s.size());
        for (size_t i = 0; i < s.size(); ++i) sentEnergy[i] = Energy(s[i]);
        std::vector<double> receivedEnergy(r.size());
        for (size_t j = 0; j < r.size(); ++j) {
            // Over the stretch SENT covers at that lag.
            const long at = static_cast<long>(peak.index) - static_cast<long>(zero);
            double sum = 0;
            for (size_t t = 0; t < s[0].size(); ++t) {
                long k = at + static_cast<long>(t);
                if (k >= 0 && k < static_cast<long>(r[j].size())) sum += Sq(r[j][k]);
            }
            receivedEnergy[j] = sum;
        }
        for (size_t j = 0; j < r.size(); ++j) {
            ChannelMatch match{static_cast<uint32_t>(j + 1), 1, 0, false, 0, 0, {}};
            double strongest = -1;
            for (size_t i = 0; i < s.size(); ++i) {
                double c = pairs[i][j][peak.index] /
                           std::sqrt(std::max(1e-300, sentEnergy[i] * receivedEnergy[j]));
                if (std::fabs(c) > strongest) {
                    strongest = std::fabs(c);
                    match.sent = static_cast<uint32_t>(i + 1);
                    match.inverted = c < 0;
                    match.correlation = std::fabs(c);
                }
            }
            best = std::max(best, strongest);
            result_.channels.push_back(match);
        }
        if (best < kLeastCorrelation) {
            result_.problem =
                "no alignment found: RECEIVED does not carry SENT within the "
                "latency searched";
            return false;
        }
        result_.ambiguous = Ambiguous(total, peak, lowest, highest);
        latency_ =
            static_cast<double>(from) + (peak.position - static_cast<double>(zero)) - expected;
        // SENT's channels that cannot be told apart.
        for (size_t i = 0; i < s.size(); ++i) {
            for (size_t k = i + 1; k < s.size(); ++k) {
                double dot = 0;
                for (size_t t = 0; t < s[i].size(); ++t) dot += s[i][t] * s[k][t];
                double c = dot / std::sqrt(std::max(1e-300, sentEnergy[i] * sentEnergy[k]));
                if (std::fabs(c) > kAlike) {
                    result_.alike.push_back(
                        {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(k + 1)});
                }
            }
        }
        return true;
    }

    // The offset between the clocks along the file, from windows spread over SENT's sound.
    void FollowDrift() {
        const size_t window = static_cast<size_t>(kDriftWindowSeconds * sent_.Rate());
        if (sent_.Frames() < 4 * window) return;
        const ChannelMatch& strongest =
            *std::max_element(result_.channels.begin(), result_.channels.end(),
                              [](const ChannelMatch& a, const ChannelMatch& b) {
                                  return a.correlation < b.correlation;
                              });
        std::vector<std::pair<double, double>> points;  // SENT frame, offset in RECEIVED samples
        // Followed window by window from the start, each searched for near where the line through
        // those before puts it, within what the largest drift allows since the last one found:
        // a search that reached as far at the end of a long file would find the music's own
        // repetitions.
        double offset = 0, slope = 0, known = locatedAt_;
        for (int w = 0; w < kDriftWindows; ++w) {
            const int64_t first =
                static_cast<int64_t>((sent_.Frames() - window) * w / (kDriftWindows - 1));
            const double middle = static_cast<double>(first) + static_cast<double>(window) / 2;
            Planar s = SentAtReceivedRate(first, window);
            const std::vector<double>& sent = s[strongest.sent - 1];
            if (Energy(sent) < 1e-6 * static_cast<double>(sent.size())) continue;
            const double predicted =
                latency_ + static_cast<double>(first) * ratio_ + offset + slope * middle;
            const double search =
                settings_.maxDriftPpm * 1e-6 * std::fabs(middle - known) * ratio_ + 64;
            const int64_t from = static_cast<int64_t>(std::floor(predicted - search));
            Planar r;
            received_.Read(from, sent.size() + static_cast<size_t>(2 * search) + 2, r);
            const std::vector<double>& received = r[strongest.received - 1];
            std::vector<double> c = CrossCorrelation(sent, received);
            for (double& v : c) v = strongest.inverted ? -v : v;
            const size_t zero = sent.size() - 1;
            Peak peak = HighestPeak(c, zero, zero + static_cast<size_t>(2 * search) + 1);
            double norm = std::sqrt(std::max(1e-300, Energy(sent) * Energy(received)));
            if (peak.value / norm < 0.5) continue;  // a dropout or damage in this window
            double position = static_cast<double>(from) + peak.position - static_cast<double>(zero);
            // One lag for the window lines its middle up best: the offset belongs there.
            points.push_back({middle, position - latency_ - static_cast<double>(first) * ratio_});
            known = middle;
            if (points.size() >= 2) Line(points, offset, slope);
        }
        if (points.size() < 3) return;
        // The line once more, without the windows far off it: where RECEIVED's timing departs
        // from the line, a stretch was skipped or repeated.
        Line(points, offset, slope);
        std::vector<std::pair<double, double>> kept;
        for (const auto& p : points) {
            if (std::fabs(p.second - (offset + slope * p.first)) < 2) kept.push_back(p);
        }
        if (kept.size() >= 3 && kept.size() < points.size()) Line(kept, offset, slope);
        for (const auto& p : points) {
            double off = p.second - (offset + slope * p.first);
            if (std::fabs(off) >= 2) {
                jumps_.push_back({1000 * (p.first - static_cast<double>(window) / 2) / sent_.Rate(),
                                  1000 * static_cast<double>(window) / sent_.Rate(), 0, "jump"});
            }
        }
        latency_ += offset;
        drift_ = slope / ratio_;
    }

    // The least-squares line through the points.
    static void Line(const std::vector<std::pair<double, double>>& points, double& offset,
                     double& slope) {
        double n = 0, st = 0, so = 0, stt = 0, sto = 0;
        for (const auto& p : points) {
            n += 1;
            st += p.first;
            so += p.second;
            stt += p.first * p.first;
            sto += p.first * p.second;
        }
        const double spread = n * stt - st * st;
        slope = spread > 0 ? (n * sto - st * so) / spread : 0;
        offset = (so - slope * st) / n;
    }

    // The SENT frames that RECEIVED covers.
    bool Overlap() {
        const double step = ratio_ * (1 + drift_);
        first_ = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(-latency_ / step)));
        double last = (static_cast<double>(received_.Frames()) - 1 - latency_) / step;
        end_ = std::min<int64_t>(static_cast<int64_t>(sent_.Frames()),
                                 static_cast<int64_t>(std::floor(last)) + 1);
        if (end_ <= first_) {
            result_.problem = "RECEIVED ends before SENT's first sample would stand in it";
            return false;
        }
        result_.aligned = true;
        result_.latencySamples = latency_;
        result_.latencyMs = 1000 * latency_ / received_.Rate();
        result_.driftPpm = drift_ * 1e6;
        result_.latencyEndMs = result_.latencyMs + 1000 * static_cast<double>(sent_.Frames()) *
                                                       ratio_ * drift_ / received_.Rate();
        result_.comparedSeconds = static_cast<double>(end_ - first_) / sent_.Rate();
        result_.firstFrame = first_;
        result_.endFrame = end_;
        result_.drift = drift_;
        return true;
    }

    AlignedStream Stream() {
        AlignedStream::Mapping mapping;
        for (const ChannelMatch& match : result_.channels) mapping.push_back(match.sent - 1);
        return AlignedStream(sent_, received_, mapping, latency_, drift_, first_, end_);
    }

    // A short filter from each RECEIVED channel's SENT channel to it: gain, polarity and a smooth
    // response in one.
    void Fit() {
        AlignedStream stream = Stream();
        std::vector<FirFit> fits(result_.channels.size());
        stream.Run([&](const Planar& sent, const Planar& received, size_t frames, size_t margin) {
            for (size_t j = 0; j < fits.size(); ++j) {
                fits[j].Add(sent[j], received[j], frames, margin);
            }
        });
        for (size_t j = 0; j < fits.size(); ++j) {
            filters_.push_back(fits[j].Solve());
            ChannelMatch& match = result_.channels[j];
            double dc = 0;
            for (double tap : filters_[j]) dc += tap;
            match.inverted = dc < 0;
            // The gain where music has most of its energy, and a test tone usually stands.
            match.gainDb = 20 * std::log10(std::max(
                                    1e-12, FirFit::Response(filters_[j], 1000 / sent_.Rate())));
            for (double hz : kBandHz) {
                if (hz > 0.9 * std::min(sent_.Rate(), received_.Rate()) / 2) break;
                match.bandGainsDb.push_back(
                    20 *
                    std::log10(std::max(1e-12, FirFit::Response(filters_[j], hz / sent_.Rate()))));
            }
        }
    }

    // The residual after each filter: its floor, the SNR, then dropouts and glitches in it.
    void Judge() {
        const size_t block = std::max<size_t>(8, static_cast<size_t>(kBlockSeconds * sent_.Rate()));
        const size_t channels = result_.channels.size();
        // First the floor: the median block of residual, from a histogram in 0.1 dB steps.
        std::vector<std::vector<uint64_t>> histogram(channels, std::vector<uint64_t>(3000, 0));
        std::vector<double> fitted(channels), left(channels);
        uint64_t blocks = 0;
        Residuals(block, [&](size_t j, size_t, double expected, double, double residual, double) {
            fitted[j] += expected;
            left[j] += residual;
            if (j == 0) ++blocks;
            double db = 10 * std::log10(std::max(1e-30, residual / block));
            histogram[j][static_cast<size_t>(std::clamp((db + 300) * 10, 0.0, 2999.0))]++;
        });
        std::vector<double> floor(channels);
        for (size_t j = 0; j < channels; ++j) {
            uint64_t all = 0;
            for (uint64_t n : histogram[j]) all += n;
            uint64_t seen = 0;
            size_t bin = 0;
            for (; bin < histogram[j].size() && seen * 2 < all; ++bin) seen += histogram[j][bin];
            floor[j] = std::pow(10.0, (static_cast<double>(bin) / 10 - 300) / 10) * block;
            ChannelMatch& match = result_.channels[j];
            match.snrDb = 10 * std::log10(std::max(1e-30, fitted[j]) / std::max(1e-30, left[j]));
        }
        double allFitted = 0, allLeft = 0;
        for (size_t j = 0; j < channels; ++j) {
            allFitted += fitted[j];
            allLeft += left[j];
        }
        result_.snrDb = 10 * std::log10(std::max(1e-30, allFitted) / std::max(1e-30, allLeft));
        // Then the spans.
        std::vector<SpanBuilder> dropouts(channels), glitches(channels);
        Residuals(block, [&](size_t j, size_t at, double expected, double received, double residual,
                             double largest) {
            // A floor no lower than 120 dB below full scale: two copies that differ only in
            // their last bits have no noise to speak of.
            const double noise = std::max(floor[j], 1e-12 * static_cast<double>(block));
            // Nor does a departure 60 dB below the channel's mean level: what is left where a
            // sound starts or ends, even when the floor between is far lower.
            const double least =
                kLeastDeparture * fitted[j] / static_cast<double>(std::max<uint64_t>(1, blocks));
            const double t = static_cast<double>(at) / sent_.Rate();
            const double length = static_cast<double>(block) / sent_.Rate();
            if (expected >= kSoundOverNoise * noise && received <= kSilenceOverNoise * noise) {
                dropouts[j].Add(t, length);
            } else if (residual >= std::max({kGlitchOverNoise * noise, kGlitchOverSignal * expected,
                                             least}) ||
                       largest >= std::max({kClickDeviation, 10 * std::sqrt(noise / block),
                                            kClickOverSignal * std::sqrt(expected / block)})) {
                glitches[j].Add(t, length);
            }
        });
        for (Span jump : jumps_) {
            for (size_t j = 0; j < channels; ++j) {
                jump.channel = static_cast<uint32_t>(j + 1);
                result_.glitches.push_back(jump);
            }
        }
        const double blockSeconds = static_cast<double>(block) / sent_.Rate();
        for (size_t j = 0; j < channels; ++j) {
            for (const auto& span : dropouts[j].Spans()) {
                // The blocks a dropout covers only in part, at either end, count half.
                if (span.second + blockSeconds >= 0.001) {
                    result_.dropouts.push_back({1000 * (span.first - blockSeconds / 2),
                                                1000 * (span.second + blockSeconds),
                                                static_cast<uint32_t>(j + 1), "dropout"});
                }
            }
            result_.unlisted += dropouts[j].Unlisted() + glitches[j].Unlisted();
            for (const auto& span : glitches[j].Spans()) {
                // Where a dropout begins or ends the residual jumps: that is the dropout's edge.
                bool edge = false;
                for (const auto& dropout : dropouts[j].Spans()) {
                    edge = edge || (span.first < dropout.first + dropout.second + kMergeSeconds &&
                                    span.first + span.second > dropout.first - kMergeSeconds);
                }
                if (edge) continue;
                result_.glitches.push_back({1000 * span.first, 1000 * span.second,
                                            static_cast<uint32_t>(j + 1),
                                            span.second <= 0.0011 ? "click" : "glitch"});
            }
        }
    }

    // Each channel's blocks: the energy SENT through the filter should have, RECEIVED's, the
    // residual's, and the largest residual sample.
    template <typename Sink>
    void Residuals(size_t block, Sink sink) {
        const size_t channels = result_.channels.size();
        const size_t taps = filters_[0].size();
        const size_t half = taps / 2;
        std::vector<double> expected(channels), received(channels), residual(channels),
            largest(channels);
        size_t inBlock = 0;
        uint64_t blockStart = static_cast<uint64_t>(first_);
        uint64_t frame = static_cast<uint64_t>(first_);
        AlignedStream stream = Stream();
        stream.Run([&](const Planar& sent, const Planar& got, size_t frames, size_t history) {
            for (size_t t = history; t < history + frames; ++t) {
                for (size_t j = 0; j < channels; ++j) {
                    double y = 0;
                    for (size_t k = 0; k < taps; ++k) y += filters_[j][k] * sent[j][t + half - k];
                    double e = got[j][t - history] - y;
                    expected[j] += y * y;
                    received[j] += Sq(got[j][t - history]);
                    residual[j] += e * e;
                    largest[j] = std::max(largest[j], std::fabs(e));
                }
                ++frame;
                if (++inBlock == block) {
                    for (size_t j = 0; j < channels; ++j) {
                        sink(j, static_cast<size_t>(blockStart), expected[j], received[j],
                             residual[j], largest[j]);
                        expected[j] = received[j] = residual[j] = largest[j] = 0;
                    }
                    inBlock = 0;
                    blockStart = frame;
                }
            }
        });
    }

    // Spans of consecutive blocks, joined across gaps shorter than kMergeSeconds.
    class SpanBuilder {
      public:
        void Add(double start, double length) {
            if (!spans_.empty() &&
                start - (spans_.back().first + spans_.back().second) <= kMergeSeconds) {
                spans_.back().second = start + length - spans_.back().first;
            } else if (spans_.size() < kMostSpans) {
                spans_.push_back({start, length});
            } else {
                ++unlisted_;
            }
        }
        const std::vector<std::pair<double, double>>& Spans() const { return spans_; }
        uint64_t Unlisted() const { return unlisted_; }

      private:
        // A RECEIVED that is damaged all along has a span in every block: enough are listed.
        static constexpr size_t kMostSpans = 10000;
        std::vector<std::pair<double, double>> spans_;
        uint64_t unlisted_ = 0;
    };

    Recording& sent_;
    Recording& received_;
    const CompareSettings& settings_;
    const double ratio_;       // RECEIVED's rate over SENT's
    double latency_ = 0;       // RECEIVED position of SENT's first sample
    double locatedAt_ = 0;     // the SENT frame the first search lined up best
    std::vector<Span> jumps_;  // windows whose timing departs from the drift's line
    double drift_ = 0;         // RECEIVED's clock runs 1 + drift_ times SENT's
    int64_t first_ = 0;        // SENT frames compared: [first_, end_)
    int64_t end_ = 0;
    std::vector<std::vector<double>> filters_;
    Comparison result_;
};

}  // namespace

Comparison Compare(Recording& sent, Recording& received, const CompareSettings& settings) {
    return Comparer(sent, received, settings).Run();
}

}  // namespace tool
