// The sounds a car plays to its driver, over the hum of its cabin.
#include <algorithm>
#include <cmath>

#include "alerts_sounds.h"
#include "material_basics.h"
#include "material_kinds.h"

namespace pairs {
namespace {

// A sample and how loud it is heard on either side.
struct Sound {
    std::vector<double> samples;
    double gain[2];

    // Adds the sample from `start` s, as far as `out` goes.
    void Play(double start, double rate, Channels& out) const {
        const size_t frames = out[0].size();
        const size_t first = static_cast<size_t>(std::llround(start * rate));
        for (size_t c = 0; c < 2; ++c) {
            for (size_t i = 0; i < samples.size() && first + i < frames; ++i) {
                out[c][first + i] += gain[c] * samples[i];
            }
        }
    }
};

// Gains of `level` on `side` and `across` times it on the other.
void Toward(size_t side, double level, double across, double gain[2]) {
    gain[side] = level;
    gain[1 - side] = across * level;
}

// The car's own sounds, chosen once: its cluster plays the same samples at the same levels every
// time, each from where its speaker sits. The parking aid sounds from one side and the indicator
// from the other, each heard a little on the far side; the chime and the gong come from the
// cluster, heard on both sides a dB or three apart. The beeps are the loudest.
struct Car {
    Sound tick, tock, beep, chime, gong;
    double beepHz;
    double flash;       // s from one flash of the indicator to the next
    double chimeEvery;  // s
};

Car Build(Random& random, double rate) {
    Car car;
    const size_t park = random.Uniform() < 0.5 ? 0 : 1;
    const double body = random.Between(1500, 2200);
    car.tick.samples = RelayClick(random, body, rate);
    car.tock.samples = RelayClick(random, body * random.Between(0.6, 0.75), rate);
    const double tick = random.Between(0.5, 0.7), farSide = random.Between(0.1, 0.2);
    Toward(1 - park, tick, farSide, car.tick.gain);
    Toward(1 - park, tick * random.Between(0.7, 0.85), farSide, car.tock.gain);
    car.beepHz = random.Between(1000, 3000);
    car.beep.samples = Beep(car.beepHz, random.Between(0.06, 0.09), rate);
    Toward(park, 1, random.Between(0.08, 0.18), car.beep.gain);
    const size_t nearer = random.Uniform() < 0.5 ? 0 : 1;
    const double apart = std::pow(10.0, -random.Between(1, 3) / 20);
    car.chime.samples = Chime(random.Between(700, 1100), random.Between(0.25, 0.45), rate);
    Toward(nearer, random.Between(0.55, 0.75), apart, car.chime.gain);
    // Ding-dong, down a fourth or a major third.
    const double high = random.Between(600, 900);
    const double low = high * (random.Uniform() < 0.5 ? 0.75 : 0.7937);
    car.gong.samples = Gong(high, low, random.Between(0.3, 0.45), random.Between(0.6, 1.0), rate);
    Toward(nearer, random.Between(0.7, 0.9), apart, car.gong.gain);
    car.flash = 1 / random.Between(1.35, 1.65);
    car.chimeEvery = random.Between(0.9, 1.2);
    return car;
}

// The parking aid as the car backs toward an obstacle, from `t` s: beeps in three to five zones
// of distance, each zone's beeps evenly spaced and nearer together than the last's, from 0.5-0.8 s
// apart to 0.12-0.18 s, over 3-5 s; then the continuous tone for 1-2 s where it is close.
// Returns where the tone stops.
double Park(Random& random, const Car& car, double t, double rate, Channels& out) {
    const double approach = random.Between(3, 5);
    const double farthest = random.Between(0.5, 0.8), nearest = random.Between(0.12, 0.18);
    const int zones = 3 + static_cast<int>(random.Uniform() * 3);
    const double from = t;
    while (t < from + approach) {
        car.beep.Play(t, rate, out);
        const int zone = static_cast<int>((t - from) / approach * zones);
        t += farthest * std::pow(nearest / farthest, static_cast<double>(zone) / (zones - 1));
    }
    const Sound tone{Beep(car.beepHz, random.Between(1, 2), rate),
                     {car.beep.gain[0], car.beep.gain[1]}};
    tone.Play(t, rate, out);
    return t + static_cast<double>(tone.samples.size()) / rate;
}

// One round of the pattern from `t` s, a little different each time: the gong as the door opens,
// the seat-belt chime three to seven times until the belt is fastened, the indicator for four to
// eight flashes from about the last chime, now and then under it, as the car pulls out and in
// again, and once the indicator is off, as it backs into a space, the parking aid. The round ends
// a moment after, some 10-20 s from its start. Returns where it ends.
double Round(Random& random, const Car& car, double t, double rate, Channels& out) {
    const double gong = t + random.Between(0.2, 0.8);
    car.gong.Play(gong, rate, out);
    const double chimes = gong + random.Between(1.2, 2.0);
    const int count = 3 + static_cast<int>(random.Uniform() * 5);
    for (int k = 0; k < count; ++k) car.chime.Play(chimes + k * car.chimeEvery, rate, out);
    const double indicator = chimes + (count - 1) * car.chimeEvery + random.Between(-1, 1.5);
    const int flashes = 4 + static_cast<int>(random.Uniform() * 5);
    for (int k = 0; k < flashes; ++k) {
        car.tick.Play(indicator + k * car.flash, rate, out);
        car.tock.Play(indicator + (k + 0.5) * car.flash, rate, out);
    }
    const double park = std::max(chimes + count * car.chimeEvery, indicator + flashes * car.flash);
    return Park(random, car, park + random.Between(0.4, 1.0), rate, out) + random.Between(0.3, 1.0);
}

}  // namespace

// Round after round of the car's alerts, over its cabin's hum at -53 to -47 dBFS. The loudest
// alert's peak is at -12 to -6 dBFS; where two meet above it, the whole is lowered so that they
// stay there together, and a file too short to reach the loudest keeps the level it would have
// had.
void Alerts(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const double loudest = std::pow(10.0, -random.Between(6, 12) / 20);
    const double hum = std::pow(10.0, -random.Between(47, 53) / 20);
    const Car car = Build(random, rate);
    const double seconds = static_cast<double>(frames) / rate;
    for (double t = 0; t < seconds;) t = Round(random, car, t, rate, out);
    double peak = 0;
    for (const std::vector<double>& channel : out) {
        for (double x : channel) peak = std::max(peak, std::fabs(x));
    }
    const double gain = loudest / std::max(1.0, peak);
    for (std::vector<double>& channel : out) {
        for (double& x : channel) x *= gain;
    }
    AddHum(random, hum, rate, out);
}

}  // namespace pairs
