#include "engine_sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "biquad.h"
#include "material_basics.h"
#include "wander.h"

namespace pairs {
namespace {

constexpr size_t kMostMultiple = 12;  // the sixth order, in halves of the crank's

// One of the engine's orders: `multiple` times half the crank's speed, played at `level` on the
// nearer side and `farther` times that on the other, its level and phase wandering a little as
// one firing differs from the next. Its phasor turns a sample at a time.
struct Order {
    size_t multiple;
    double level, farther;
    Wander size, phase;           // its level's share and its phase's radians, about 0
    double re = 1, im = 0;        // the phasor
    double cosine = 1, sine = 0;  // its turn a sample
    double real = 0, imaginary = 0;
};

// The second order, which a four-cylinder's firing makes the loudest, the fourth and the sixth
// a few dB down each, and two or three of the half orders, which the cylinders' differences
// make, well under them; each speaker's level a dB about the pair's difference. Their levels sum
// to 1 on the nearer side.
std::vector<Order> ChooseOrders(Random& random, double apartDb, double step) {
    std::vector<size_t> multiples = {4, 8, 12};
    std::vector<double> levels = {0, random.Between(-9, -4), random.Between(-14, -8)};
    std::vector<size_t> halves = {3, 5, 7, 9, 11};
    for (int count = 2 + static_cast<int>(random.Uniform() * 2); count > 0; --count) {
        const size_t pick =
            static_cast<size_t>(random.Uniform() * static_cast<double>(halves.size()));
        multiples.push_back(halves[pick]);
        levels.push_back(random.Between(-18, -9));
        halves.erase(halves.begin() + static_cast<long>(pick));
    }
    std::vector<Order> orders;
    double sum = 0;
    for (size_t k = 0; k < multiples.size(); ++k) {
        const double level = std::pow(10.0, levels[k] / 20);
        const double farther = std::pow(10.0, -(apartDb + random.Between(-1, 1)) / 20);
        orders.push_back({multiples[k], level, farther,
                          Wander(random.Between(0.03, 0.08), random.Between(0.06, 0.12), step),
                          Wander(random.Between(0.03, 0.06), random.Between(0.08, 0.2), step)});
        sum += level;
    }
    for (Order& order : orders) order.level /= sum;
    return orders;
}

// The engine's orders at the speed and loudness `drive` gives each moment, both ends of a moment
// averaged for its speed and drawn between for its loudness.
void AddOrders(Random& random, const Drive& drive, const Speakers& speakers, double rate,
               Channels& out) {
    std::vector<Order> orders = ChooseOrders(random, speakers.apartDb, kBlock / rate);
    const double start = 2 * kPi * random.Uniform();
    for (Order& order : orders) {
        const double at = static_cast<double>(order.multiple) * start;
        order.re = std::cos(at), order.im = std::sin(at);
    }
    const size_t frames = out[0].size() + speakers.delay;
    for (size_t b = 0; b * kBlock < frames; ++b) {
        const Moment &now = drive.moments[b], &next = drive.moments[b + 1];
        // Its level and phase wander too little for their cosine and sine to be more than the
        // first terms of each.
        for (Order& order : orders) {
            order.real = order.level * (1 + order.size.Next(random));
            order.imaginary = order.level * order.phase.Next(random);
        }
        if (now.engine == 0 && next.engine == 0) continue;
        // Half a turn of the crank in a sample, as a four-stroke's cycle is two turns, and each
        // order's turn its power of that.
        const double half = kPi * 0.5 * (now.rpm + next.rpm) / 60 / rate;
        const double c = std::cos(half), s = std::sin(half);
        double power[kMostMultiple + 1][2] = {{1, 0}};
        for (size_t m = 1; m <= kMostMultiple; ++m) {
            power[m][0] = power[m - 1][0] * c - power[m - 1][1] * s;
            power[m][1] = power[m - 1][0] * s + power[m - 1][1] * c;
        }
        for (Order& order : orders) {
            order.cosine = power[order.multiple][0], order.sine = power[order.multiple][1];
        }
        const size_t first = b * kBlock, end = std::min(frames, first + kBlock);
        for (size_t j = first; j < end; ++j) {
            const double u = static_cast<double>(j - first) / kBlock;
            const double loud = now.engine + (next.engine - now.engine) * u;
            double nearer = 0, farther = 0;
            for (Order& order : orders) {
                const double re = order.re * order.cosine - order.im * order.sine;
                order.im = order.re * order.sine + order.im * order.cosine;
                order.re = re;
                const double y = order.real * order.im + order.imaginary * order.re;
                nearer += y;
                farther += y * order.farther;
            }
            speakers.Add(j, loud * nearer, loud * farther, out);
        }
        // Rounding would otherwise grow or shrink the phasors over minutes.
        for (Order& order : orders) {
            const double size = std::sqrt(order.re * order.re + order.im * order.im);
            order.re /= size, order.im /= size;
        }
    }
}

// A burst of crackle: three to ten pops of noise, each gone within a ms or two, over 10-40 ms,
// coloured by the exhaust's band somewhere in 1-3 kHz; its peak at 1.
std::vector<double> Burst(Random& random, double rate) {
    const double length = random.Between(0.01, 0.04);
    std::vector<double> x(static_cast<size_t>((length + 0.01) * rate), 0.0);
    for (int pops = 3 + static_cast<int>(random.Uniform() * 8); pops > 0; --pops) {
        const size_t at = static_cast<size_t>(random.Between(0, length) * rate);
        const double size = random.Between(0.3, 1), decay = random.Between(0.0002, 0.0008) * rate;
        for (size_t i = at; i < x.size() && i - at < 7 * decay; ++i) {
            x[i] += size * std::exp(-static_cast<double>(i - at) / decay) * random.Between(-1, 1);
        }
    }
    Biquad(Biquad::Kind::kBandPass, random.Between(1000, 3000), random.Between(0.7, 1.5), rate)
        .Run(x);
    double peak = 0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    if (peak > 0) {
        for (double& v : x) v /= peak;
    }
    return x;
}

// A burst for each of `drive`'s, each its own, its peak at half to all of 0.15-0.35 of what full
// load's orders sum to.
void AddCrackle(Random& random, const Drive& drive, const Speakers& speakers, double rate,
                Channels& out) {
    const double level = random.Between(0.15, 0.35);
    const double farther = std::pow(10.0, -speakers.apartDb / 20);
    for (double at : drive.crackles) {
        const std::vector<double> burst = Burst(random, rate);
        const double size = level * random.Between(0.5, 1);
        const size_t first = static_cast<size_t>(std::llround(at * rate));
        for (size_t i = 0; i < burst.size(); ++i) {
            speakers.Add(first + i, size * burst[i], size * farther * burst[i], out);
        }
    }
}

// The electric drive's tone, 250-450 Hz at a standstill rising with the road speed toward
// 1.4-2 kHz, two thirds of the way there at 30-50 km/h, a little louder as it rises, warbling by
// under a percent a few times a second, with its second and third harmonic.
void AddElectric(Random& random, const Drive& drive, const Speakers& speakers, double rate,
                 Channels& out) {
    const double low = random.Between(250, 450), high = random.Between(1400, 2000);
    const double span = random.Between(30, 50), level = random.Between(0.15, 0.3);
    const double second = random.Between(0.15, 0.4), third = random.Between(0.05, 0.15);
    const double warble = random.Between(3, 7), depth = random.Between(0.003, 0.01);
    const double at = random.Uniform(), farther = std::pow(10.0, -speakers.apartDb / 20);
    const auto rise = [span](const Moment& m) { return 1 - std::exp(-m.kmh / span); };
    const size_t frames = out[0].size() + speakers.delay;
    double re = 1, im = 0;
    for (size_t b = 0; b * kBlock < frames; ++b) {
        const Moment &now = drive.moments[b], &next = drive.moments[b + 1];
        if (now.electric == 0 && next.electric == 0) continue;
        const double t = static_cast<double>(b * kBlock) / rate;
        const double hz = (low + (high - low) * 0.5 * (rise(now) + rise(next))) *
                          (1 + depth * std::sin(2 * kPi * (warble * t + at)));
        const double c = std::cos(2 * kPi * hz / rate), s = std::sin(2 * kPi * hz / rate);
        const double from = level * now.electric * (0.75 + 0.25 * rise(now));
        const double to = level * next.electric * (0.75 + 0.25 * rise(next));
        const size_t first = b * kBlock, end = std::min(frames, first + kBlock);
        for (size_t j = first; j < end; ++j) {
            const double turned = re * c - im * s;
            im = re * s + im * c;
            re = turned;
            // sin 2x and sin 3x from sin x and cos x.
            const double y = im + second * 2 * im * re + third * (3 * im - 4 * im * im * im);
            const double loud = from + (to - from) * static_cast<double>(j - first) / kBlock;
            speakers.Add(j, loud * y, loud * farther * y, out);
        }
        const double size = std::sqrt(re * re + im * im);
        re /= size, im /= size;
    }
}

}  // namespace

Speakers PlaceSpeakers(Random& random, double rate) {
    Speakers speakers;
    speakers.later = random.Uniform() < 0.5 ? 0 : 1;
    speakers.delay = 1 + static_cast<size_t>(random.Between(0.0002, 0.0015) * rate);
    speakers.apartDb = random.Between(2, 5);
    return speakers;
}

void AddCarSound(Random& random, const Drive& drive, const Speakers& speakers, double rate,
                 Channels& out) {
    AddOrders(random, drive, speakers, rate, out);
    AddCrackle(random, drive, speakers, rate, out);
    AddElectric(random, drive, speakers, rate, out);
}

}  // namespace pairs
