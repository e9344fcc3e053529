#include "engine_drive.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "material_basics.h"

namespace pairs {
namespace {

constexpr size_t kGears = 5;

// The car's own figures, chosen once: its idle, the road speed each gear gives at 1000 rpm, the
// steps between them narrowing toward the top as a gearbox's do, and how hard it pulls away.
struct Car {
    double idle;                // rpm
    double kmhPer1000[kGears];  // km/h
    double launch;              // km/h a second at full load in first gear
};

Car Choose(Random& random) {
    Car car{};
    car.idle = random.Between(760, 840);
    car.kmhPer1000[0] = random.Between(7, 9);
    const double spread = random.Between(1.4, 1.55);
    for (size_t g = 1; g < kGears; ++g) {
        car.kmhPer1000[g] = car.kmhPer1000[g - 1] * (spread - 0.04 * static_cast<double>(g - 1));
    }
    car.launch = random.Between(10, 16);
    return car;
}

// How loud the engine's orders are at `rpm` under `load` (0-1): louder the faster it turns and the
// harder it is pushed, as an active sound system plays it.
double Loudness(double rpm, double load) {
    return load * std::pow(std::max(rpm, 0.0) / 6000, 0.6);
}

class Planner {
  public:
    Planner(Random& random, size_t frames, double rate, double kmh)
        : random_(random),
          car_(Choose(random)),
          step_(kBlock / rate),
          needed_(frames / kBlock + 2),
          kmh_(kmh),
          rpm_(car_.idle) {}

    bool Done() const { return drive_.moments.size() >= needed_; }
    Drive Finish() { return std::move(drive_); }

    // The engine started, driven up through the gears and let go of, and switched off.
    void EngineRun() {
        Idle();
        LiftOff(Pull());
        Stop();
    }

    // The electric drive alone for 3-8 s, or as long as it takes to slow by 7 km/h a second: its
    // tone fading in and out over a few tenths of a second, the road speed rising by 10-35 km/h
    // and falling to 0-25 km/h, where the engine's next run will pull away.
    void ElectricStretch() {
        const double from = kmh_, to = random_.Between(0, 25), rise = random_.Between(10, 35);
        const double length = std::max(random_.Between(3, 8), (from - to) / 7);
        const double fade = random_.Between(0.2, 0.4);
        for (double t = 0; t < length; t += step_) {
            const double u = t / length;
            kmh_ =
                std::max(0.0, from + (to - from) * u * u * (3 - 2 * u) + rise * std::sin(kPi * u));
            Add(car_.idle, 0, std::min({1.0, t / fade, (length - t) / fade}));
        }
    }

  private:
    double Now() const { return step_ * static_cast<double>(drive_.moments.size()); }
    // The engine's speed in `gear` at the road speed.
    double Tied(size_t gear) const { return kmh_ * 1000 / car_.kmhPer1000[gear]; }

    void Add(double rpm, double load, double electric) {
        rpm_ = rpm, load_ = load;
        drive_.moments.push_back({rpm, Loudness(rpm, load), kmh_, electric});
    }

    // The engine catching and idling for 0.6-1.5 s while the car brakes to a stop if it still
    // rolls: its speed flaring to 1000-1300 rpm and settling within a few tenths of a second,
    // then wandering a little, its sound fading in over 0.2-0.4 s.
    void Idle() {
        const double length = random_.Between(0.6, 1.5), fade = random_.Between(0.2, 0.4);
        const double flare = random_.Between(1000, 1300) - car_.idle;
        const double settle = random_.Between(0.1, 0.2), load = random_.Between(0.3, 0.45);
        const double wander = random_.Between(0.5, 1.5), at = random_.Uniform();
        for (double t = 0; t < length; t += step_) {
            kmh_ = std::max(0.0, kmh_ - 8 * step_);
            const double rpm = car_.idle + flare * std::exp(-t / settle) +
                               15 * std::sin(2 * kPi * (wander * t + at));
            Add(rpm, load * std::min(1.0, t / fade), 0);
        }
    }

    // Full load from the idle, up through the gears: the clutch slipping at 1400-2000 rpm as the
    // car moves off, or taking up within 0.3-0.5 s where it rolls on in a higher gear, then the
    // engine's speed tied to the road's, gliding up to the run's top of 4000-6000 rpm where the
    // next gear takes it down; one to three gear changes, and on in the last gear, no higher than
    // third, to near the top again. Returns that gear.
    size_t Pull() {
        const double top = random_.Between(4000, 6000), last = top * random_.Between(0.8, 0.95);
        const double launch = random_.Between(1400, 2000), slip = random_.Between(0.3, 0.5);
        const double press = random_.Between(0.1, 0.2), from = load_, idle = rpm_;
        size_t gear = 0;
        while (gear + 1 < kGears && Tied(gear) > 0.6 * top) ++gear;
        const size_t first = gear;
        size_t changes = std::min<size_t>(1 + static_cast<size_t>(random_.Uniform() * 3),
                                          gear < 2 ? 2 - gear : 0);
        for (double t = 0;; t += step_) {
            kmh_ += car_.launch / (1 + 0.35 * static_cast<double>(gear)) * step_;
            double rpm = Tied(gear);
            // The clutch taking up: the engine held at the launch's speed until the car moving
            // off catches it up, or brought to the road's if it still rolls.
            if (gear == first) {
                const double taken = std::min(1.0, t / slip);
                rpm = gear == 0 ? std::max(rpm, idle + (launch - idle) * taken)
                                : idle + (rpm - idle) * taken;
            }
            if (rpm >= (changes > 0 ? top : last)) {
                if (changes == 0) return gear;
                Shift(gear++, rpm);
                --changes;
                continue;
            }
            Add(rpm, std::min(1.0, from + (1 - from) * t / press), 0);
        }
    }

    // A gear change at full load: the load cut for 100-300 ms while the engine's speed falls from
    // `from` to the next gear's, the road speed all but kept.
    void Shift(size_t gear, double from) {
        const double length = random_.Between(0.1, 0.3), cut = random_.Between(0.4, 0.7);
        for (double t = 0; t < length; t += step_) {
            const double u = t / length;
            kmh_ -= 1.5 * step_;
            const double rpm = from + (Tied(gear + 1) - from) * 0.5 * (1 - std::cos(kPi * u));
            Add(rpm, 1 - cut * std::sin(kPi * u), 0);
        }
    }

    // Off the throttle in `gear` for 1.5-3 s, the car slowing: the orders fading within a few
    // tenths of a second to what the engine makes as it brakes the car, and three to eight short
    // bursts of crackle in the first second or so.
    void LiftOff(size_t gear) {
        const double length = random_.Between(1.5, 3), fade = random_.Between(0.1, 0.25);
        const double coast = random_.Between(0.06, 0.18), slowing = random_.Between(3, 6);
        const int bursts = 3 + static_cast<int>(random_.Uniform() * 6);
        for (int k = 0; k < bursts; ++k) {
            drive_.crackles.push_back(Now() + random_.Between(0.08, std::min(1.4, length - 0.1)));
        }
        for (double t = 0; t < length; t += step_) {
            kmh_ = std::max(0.0, kmh_ - slowing * step_);
            const double load = coast + (1 - coast) * std::exp(-t / fade);
            Add(std::max(Tied(gear), 1.2 * car_.idle), load, 0);
        }
    }

    // The clutch in and the engine off as the electric drive takes over: its speed falling
    // toward idle and its sound fading out over 0.4-0.7 s.
    void Stop() {
        const double length = random_.Between(0.4, 0.7), rpm = rpm_, load = load_;
        for (double t = 0; t < length; t += step_) {
            const double u = t / length;
            kmh_ = std::max(0.0, kmh_ - 3 * step_);
            Add(rpm + (car_.idle - rpm) * u, load * (1 - u), 0);
        }
    }

    Random& random_;
    const Car car_;
    const double step_;
    const size_t needed_;
    double kmh_, rpm_, load_ = 0;
    Drive drive_;
};

}  // namespace

Drive PlanDrive(Random& random, size_t frames, double rate) {
    bool engine = random.Uniform() < 0.6;
    Planner planner(random, frames, rate, engine ? random.Between(0, 10) : random.Between(0, 40));
    while (!planner.Done()) {
        if (engine) {
            planner.EngineRun();
        } else {
            planner.ElectricStretch();
        }
        engine = !engine;
    }
    return planner.Finish();
}

}  // namespace pairs
