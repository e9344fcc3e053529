// An a cappella choir in a church, before a spaced pair of microphones.
#include <algorithm>
#include <cmath>

#include "choir_score.h"
#include "choir_singer.h"
#include "material_basics.h"
#include "material_kinds.h"
#include "reverb.h"

namespace pairs {
namespace {

constexpr double kSound = 343;  // m/s

// Four to eight singers, one or two to a section, standing in a row or a shallow arc some 3-5 m
// before a pair of microphones 0.5-1.2 m apart, the sections in one of the orders choirs stand in;
// each microphone hears each singer after the time its distance takes, at a level falling with
// it.
std::vector<Singer> Gather(Random& random, const std::vector<Phrase>& phrases, double rate) {
    size_t count[kSections] = {1, 1, 1, 1};
    for (int extra = static_cast<int>(random.Uniform() * 5); extra > 0;) {
        size_t& n = count[static_cast<size_t>(random.Uniform() * kSections)];
        if (n < 2) ++n, --extra;
    }
    constexpr size_t kOrders[][kSections] = {
        {0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 2, 1}, {3, 2, 1, 0}};
    const size_t* order = kOrders[static_cast<size_t>(random.Uniform() * 4)];
    std::vector<size_t> row;
    for (size_t k = 0; k < kSections; ++k) row.insert(row.end(), count[order[k]], order[k]);
    const double width = random.Between(2.5, 4.5), distance = random.Between(3, 5);
    const double spacing = random.Between(0.5, 1.2), arc = random.Between(0, 0.8);
    const double flat = random.Between(0, 0.05);  // up to 30 cents in ten minutes
    std::vector<double> metres[2];
    for (size_t s = 0; s < row.size(); ++s) {
        const double across = static_cast<double>(s) / static_cast<double>(row.size() - 1) - 0.5;
        const double x = width * across + random.Between(-0.15, 0.15);
        // The arc's ends come forward.
        const double y = distance - 4 * arc * across * across + random.Between(-0.3, 0.3);
        for (size_t c = 0; c < 2; ++c) {
            metres[c].push_back(std::hypot(x - (c == 0 ? -spacing : spacing) / 2, y));
        }
    }
    double nearest = metres[0][0];
    for (const std::vector<double>& m : metres)
        nearest = std::min(nearest, *std::min_element(m.begin(), m.end()));
    std::vector<Singer> singers;
    singers.reserve(row.size());
    for (size_t s = 0; s < row.size(); ++s) {
        Placement placement{};
        for (size_t c = 0; c < 2; ++c) {
            placement.delay[c] = static_cast<size_t>((metres[c][s] - nearest) / kSound * rate);
            placement.gain[c] = distance / metres[c][s];
        }
        singers.emplace_back(random, row[s], phrases, placement, flat, rate);
    }
    return singers;
}

// The church's quiet as the microphones hear it, of RMS `level`: a low rumble of the town outside
// and of the building, the same at both, and each microphone's own hiss, falling away above 2 kHz
// or so; the rumble made a step every 16 frames and the hiss every other, each drawn between its
// steps, which costs ten minutes of it little.
class Quiet {
  public:
    Quiet(Random& random, double level, double rate)
        : leak_(std::exp(-2 * kPi * 30 * kRumble / rate)),
          pole_(std::exp(-2 * kPi * 2000 * kHiss / rate)) {
        const double brown = std::sqrt((1 - leak_ * leak_) * 3);
        rumble_[0] = 0.8 * level * brown;
        rumble_[1] = rumble_[0] * random.Between(0.8, 1.2);
        hiss_ = 0.6 * level * std::sqrt(3 * (1 + pole_) / (1 - pole_));
    }

    void Add(Random& random, Channels& out, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (i % kRumble == 0)
                low_[0] = low_[1], low_[1] = leak_ * low_[1] + random.Between(-1, 1);
            const double u = static_cast<double>(i % kRumble) / kRumble;
            const double low = low_[0] + u * (low_[1] - low_[0]);
            for (size_t c = 0; c < 2; ++c) {
                if (i % kHiss == 0) {
                    tone_[c][0] = tone_[c][1];
                    tone_[c][1] = pole_ * tone_[c][1] + (1 - pole_) * random.Between(-1, 1);
                }
                const double hiss =
                    i % kHiss == 0 ? tone_[c][0] : 0.5 * (tone_[c][0] + tone_[c][1]);
                out[c][i] += rumble_[c] * low + hiss_ * hiss;
            }
        }
    }

  private:
    static constexpr size_t kRumble = 16, kHiss = 2;
    double leak_, pole_, rumble_[2], hiss_;
    double low_[2] = {0, 0}, tone_[2][2] = {{0, 0}, {0, 0}};
};

// The peak of frames [from, to), four at a time side by side, as a long file's peak takes a
// while one at a time.
double Peak(const Channels& x, size_t from, size_t to) {
    double peak[4] = {0, 0, 0, 0};
    for (const std::vector<double>& channel : x) {
        size_t i = from;
        for (; i + 4 <= to; i += 4) {
            for (size_t k = 0; k < 4; ++k) peak[k] = std::max(peak[k], std::fabs(channel[i + k]));
        }
        for (; i < to; ++i) peak[0] = std::max(peak[0], std::fabs(channel[i]));
    }
    return std::max({peak[0], peak[1], peak[2], peak[3]});
}

}  // namespace

// A choir singing phrases of chords without accompaniment, breathing between them, in a church
// whose tail of 2-4 s rings on into each pause and dies into the room's own quiet; the loudest
// chord 2.5-4.5 dB under full scale, the quiet some 60-70 dB under that.
void Choir(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const std::vector<Phrase> phrases = Compose(random, static_cast<double>(frames) / rate);
    std::vector<Singer> singers = Gather(random, phrases, rate);
    for (const Singer& singer : singers) singer.Breathe(random, out);
    const double t60 = random.Between(2, 4), wet = random.Between(0.9, 1.5);
    Reverb church(random, t60, t60 * random.Between(0.3, 0.45), random.Between(1.1, 1.5),
                  random.Between(0.015, 0.035), rate);
    // The quiet against one singer's level at the microphones.
    Quiet quiet(random, std::pow(10.0, -random.Between(44, 52) / 20), rate);
    // A stretch at a time, while it is at hand: all the singers, whose later microphone leaves
    // nothing before the stretch's end to come, the church's answer, its quiet and its peak.
    constexpr size_t kStretch = 4096;
    double peak = 0;
    for (size_t from = 0; from < frames; from += kStretch) {
        const size_t to = std::min(frames, from + kStretch);
        for (Singer& singer : singers) singer.Sing(from, to - from, out);
        church.Run(wet, out, from, to);
        quiet.Add(random, out, from, to);
        peak = std::max(peak, Peak(out, from, to));
    }
    // A file too short for the choir to come in keeps the quiet at the level it would have had.
    const double gain = std::pow(10.0, -random.Between(2.5, 4.5) / 20) / std::max(peak, 0.5);
    for (std::vector<double>& channel : out) {
        for (double& x : channel) x *= gain;
    }
}

}  // namespace pairs
