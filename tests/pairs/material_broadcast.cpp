// A stretch of radio as it goes on air.
#include <algorithm>
#include <cmath>

#include "broadcast_music.h"
#include "broadcast_voice.h"
#include "dynamics.h"
#include "material_basics.h"
#include "material_kinds.h"

namespace pairs {
namespace {

enum class Item { kJingle, kAnnouncer, kIdent, kAdvert };
constexpr size_t kSpots = 3;  // the adverts of the day

struct Slot {
    Item item;
    size_t spot;           // which advert
    double start, length;  // s
};

// The station's own recordings, each made when it first goes out and played the same each time
// after, as a station's jingle, ident and adverts are: how long each runs, and what it holds.
struct Recordings {
    double jingle, ident, spots[kSpots];
    Channels made[2 + kSpots];
};

// The running order: a jingle, the announcer, an ident and an advert; then the announcer in turn
// with a break of one to three adverts or, by turns, the jingle and the ident, each item cut hard
// into the next; and once, after one of the first three, a few hundred ms of dead air. The
// announcer's turns run 8-25 s, the first one shorter in a short file, as are the recordings, so
// that ten seconds hold all of the first round.
std::vector<Slot> Schedule(Random& random, const Recordings& recordings, double scale,
                           double seconds) {
    const size_t deadAir = static_cast<size_t>(random.Uniform() * 3);
    std::vector<Slot> slots;
    double t = 0;
    size_t spot = 0;
    Item last = Item::kIdent;  // of the jingle and the ident
    auto add = [&](Item item) {
        double length = recordings.jingle;
        if (item == Item::kAnnouncer) {
            length = slots.size() < 4 ? std::max(1.6, scale * random.Between(6, 25))
                                      : random.Between(8, 25);
        } else if (item == Item::kIdent) {
            length = recordings.ident;
        } else if (item == Item::kAdvert) {
            length = recordings.spots[spot % kSpots];
        }
        slots.push_back({item, spot % kSpots, t, length});
        if (item == Item::kAdvert) ++spot;
        if (item == Item::kJingle || item == Item::kIdent) last = item;
        t += length;
        if (slots.size() == deadAir + 1) t += random.Between(0.25, 0.6);
    };
    for (Item item : {Item::kJingle, Item::kAnnouncer, Item::kIdent, Item::kAdvert}) add(item);
    while (t < seconds) {
        add(Item::kAnnouncer);
        const double u = random.Uniform();
        if (u < 0.5) {
            for (int n = 1 + static_cast<int>(random.Uniform() * 3); n > 0; --n) {
                add(Item::kAdvert);
            }
        } else {
            add(last == Item::kJingle ? Item::kIdent : Item::kJingle);
        }
    }
    return slots;
}

// The band limit, and the level driven 2-4 dB into a limiter at `ceiling`, as the station's chain
// masters the music it plays.
void Master(Random& random, double ceiling, double rate, Channels& x) {
    for (std::vector<double>& channel : x) BandLimit(rate, channel);
    Drive(ceiling, random.Between(2, 4), 0.08, rate, x);
}

// An advert: its bed, then a voice over it from half a second or so in, the bed ducking under
// the voice where it speaks, mastered as one.
Channels Advert(Random& random, const Talker& talker, double seconds, double ceiling, double rate) {
    Channels advert = AdvertMusic(random, seconds, rate);
    for (std::vector<double>& channel : advert) BandLimit(rate, channel);
    std::vector<double> voice = Talk(random, talker, random.Between(0.4, 0.9), seconds, rate);
    OnAir(random, rate, voice);
    const double up = 1 - std::exp(-1 / (0.01 * rate)), down = 1 - std::exp(-1 / (0.4 * rate));
    const double bed = random.Between(0.5, 0.7), under = bed * random.Between(0.3, 0.45);
    double envelope = 0;
    for (size_t i = 0; i < voice.size(); ++i) {
        // The voice brought up to the music's level where it speaks.
        const double v = 3 * ceiling * voice[i];
        envelope += (std::fabs(v) > envelope ? up : down) * (std::fabs(v) - envelope);
        const double duck = bed + (under - bed) * std::min(1.0, envelope / (0.2 * ceiling));
        for (std::vector<double>& channel : advert) channel[i] = duck * channel[i] + v;
    }
    Drive(ceiling, random.Between(2, 4), 0.08, rate, advert);
    return advert;
}

// An ident, and now and then over its logo the announcer saying the station's name.
Channels StationIdent(Random& random, const Talker& talker, double seconds, double ceiling,
                      double rate) {
    Channels ident = Ident(random, seconds, rate);
    if (seconds > 2 && random.Uniform() < 0.5) {
        std::vector<double> tag = Talk(random, talker, 0.45 * seconds, seconds, rate);
        OnAir(random, rate, tag);
        for (std::vector<double>& channel : ident) {
            for (size_t i = 0; i < tag.size(); ++i) channel[i] += 1.5 * ceiling * tag[i];
        }
    }
    Master(random, ceiling, rate, ident);
    return ident;
}

// Copies `count` frames of `item` into `out` from `first`, cut in and out over the ms or two a
// playout system's cut takes.
void Air(const Channels& item, size_t first, size_t count, double rate, Channels& out) {
    const size_t in = static_cast<size_t>(0.001 * rate), away = static_cast<size_t>(0.002 * rate);
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<double>& x = item[c % item.size()];
        const size_t n = std::min(count, x.size());
        std::copy(x.begin(), x.begin() + static_cast<long>(n),
                  out[c].begin() + static_cast<long>(first));
        for (size_t i = 0; i < std::min(in, n); ++i) {
            out[c][first + i] *=
                0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(in));
        }
        for (size_t i = 0; i < std::min(away, n); ++i) {
            out[c][first + n - 1 - i] *=
                0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(away));
        }
    }
}

}  // namespace

// Radio as a listener hears it: items one after another, each cut hard into the next, the music
// and the adverts in stereo and the announcer in mono, every one mastered loud to a ceiling
// 0.3-0.8 dB under full scale; the announcer a man or a woman, the adverts' voice the other.
void Broadcast(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    const double ceiling = std::pow(10.0, -random.Between(0.3, 0.8) / 20);
    const Talker man = {random.Between(95, 120), random.Between(0.95, 1.02), 0.42, 0.16,
                        random.Between(0.02, 0.04)};
    const Talker woman = {random.Between(180, 215), random.Between(1.12, 1.18), 0.46, 0.22,
                          random.Between(0.04, 0.06)};
    const bool manFirst = random.Uniform() < 0.5;
    const Talker& announcer = manFirst ? man : woman;
    const Talker& voiceOver = manFirst ? woman : man;
    const double scale = std::clamp(seconds / 50, 0.15, 1.0);
    Recordings recordings{std::max(0.8, scale * random.Between(2.5, 4.5)),
                          std::max(0.8, scale * random.Between(2.5, 4)),
                          {},
                          {}};
    for (double& spot : recordings.spots) spot = std::max(3.0, scale * random.Between(15, 30));
    for (const Slot& slot : Schedule(random, recordings, scale, seconds)) {
        const size_t first = static_cast<size_t>(slot.start * rate);
        if (first >= frames) break;
        const size_t count = std::min(frames - first, static_cast<size_t>(slot.length * rate));
        if (slot.item == Item::kAnnouncer) {
            Channels voice = {Talk(random, announcer, random.Between(0.05, 0.15),
                                   static_cast<double>(count) / rate, rate)};
            OnAir(random, rate, voice[0]);
            Drive(ceiling, random.Between(3, 6), 0.06, rate, voice);
            Air(voice, first, count, rate, out);
            continue;
        }
        const size_t which = slot.item == Item::kJingle  ? 0
                             : slot.item == Item::kIdent ? 1
                                                         : 2 + slot.spot;
        Channels& made = recordings.made[which];
        if (made.empty()) {
            if (slot.item == Item::kJingle) {
                made = Jingle(random, slot.length, rate);
                Master(random, ceiling, rate, made);
            } else if (slot.item == Item::kIdent) {
                made = StationIdent(random, announcer, slot.length, ceiling, rate);
            } else {
                made = Advert(random, voiceOver, slot.length, ceiling, rate);
            }
        }
        Air(made, first, count, rate, out);
    }
}

}  // namespace pairs
