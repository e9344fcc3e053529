#include "sports_plan.h"

#include <algorithm>
#include <cmath>

namespace pairs {
namespace {

constexpr double kCalm = 0.12;  // how excited the commentator is while nothing happens

// How excited `attack` leaves the moment at `t` s: up through its build-up as the square of how
// far it has come, to 0.9 before a goal and 0.75 before the rest; after a goal the top for four
// seconds and then back over some five, after the rest back within a couple.
double ExcitementOf(const Attack& attack, double t) {
    const bool goal = attack.outcome == Outcome::kGoal;
    const double top = goal ? 0.9 : 0.75;
    if (t < attack.from) return kCalm;
    if (t < attack.peak) {
        const double u = (t - attack.from) / (attack.peak - attack.from);
        return kCalm + (top - kCalm) * u * u;
    }
    if (goal) {
        const double after = t - attack.peak;
        return after < 4 ? 1 : kCalm + (1 - kCalm) * std::exp(-(after - 4) / 5);
    }
    return kCalm + (top - kCalm) * std::exp(-(t - attack.peak) / 1.5);
}

// What happens while play is calm from `t` s for `calm` s, before an attack that comes to its
// moment at `peak`: now and then a chant from the stands, a word from the co-commentator, a
// restart's whistle or a round of applause for a change of players.
void Calm(Random& random, double t, double calm, double peak, SportsPlan& plan) {
    if (calm >= 6 && random.Uniform() < 0.3) {
        const double from = t + random.Between(0.3, 1.5);
        const double to = std::min(peak - 0.5, from + random.Between(6, 16));
        if (to - from >= 4) plan.chants.push_back({from, to});
    }
    if (calm >= 5 && random.Uniform() < 0.3) {
        const double from = t + random.Between(0.3, 0.8);
        plan.turns.push_back({from, std::min(from + random.Between(4, 10), t + calm - 0.5)});
    }
    if (random.Uniform() < 0.3) plan.whistles.push_back({t + random.Between(0.2, 1), 1, false});
    if (calm >= 5 && random.Uniform() < 0.12) {
        const double from = t + random.Between(1, 2);
        plan.applause.push_back({from, from + random.Between(2, 3.5)});
    }
}

// A goal at `peak` s: the roar, the referee's long blast, then the co-commentator's word on it
// and often a sting into the replay. Returns when play goes on.
double Goal(Random& random, double peak, double scale, SportsPlan& plan) {
    const Roar roar{peak + random.Between(0.05, 0.3), random.Between(10, 15), random.Between(3, 6),
                    random.Between(3, 6)};
    plan.roars.push_back(roar);
    plan.whistles.push_back({peak + random.Between(1.5, 3), 1, true});
    double t = roar.start + 1 + roar.hold + random.Between(0.5, 1.5);
    const double turn = std::max(2.0, random.Between(5, 12) * scale);
    plan.turns.push_back({t, t + turn});
    t += turn;
    if (random.Uniform() < 0.7) {
        const double sting = random.Between(2, 3.5);
        plan.stings.push_back({t + 0.2, t + 0.2 + sting});
        t += 0.2 + sting;
    }
    return std::max(t + 0.3, roar.End() - 0.5 * roar.fall);
}

}  // namespace

double SportsPlan::Excitement(double t) const {
    const auto after = std::upper_bound(attacks.begin(), attacks.end(), t,
                                        [](double at, const Attack& a) { return at < a.from; });
    if (after == attacks.begin()) return kCalm;
    double e = ExcitementOf(*(after - 1), t);
    if (after - 1 != attacks.begin()) e = std::max(e, ExcitementOf(*(after - 2), t));
    return e;
}

bool SportsPlan::Quiet(double t) const {
    for (const std::vector<Span>* spans : {&turns, &stings}) {
        for (const Span& span : *spans) {
            if (t >= span.from && t < span.to) return true;
        }
    }
    return false;
}

SportsPlan PlanMatch(Random& random, double seconds) {
    SportsPlan plan;
    // A short file lives through its match quicker, as a highlight does.
    const double scale = std::clamp(seconds / 60, 0.15, 1.0);
    double t = random.Between(0.1, 1) * scale;
    double goal = random.Between(0.3, 0.6) * std::min(seconds, 100.0);
    while (t < seconds) {
        const double calm = std::max(1.0, random.Between(6, 20) * scale);
        const double build = std::max(1.5, random.Between(3, 8) * scale);
        const double peak = t + calm + build;
        Calm(random, t, calm, peak, plan);
        const double u = random.Uniform();
        const Outcome outcome = peak >= goal ? Outcome::kGoal
                                : u < 0.35   ? Outcome::kSave
                                : u < 0.65   ? Outcome::kFoul
                                             : Outcome::kWide;
        plan.attacks.push_back({t + calm, peak, outcome});
        t = peak + random.Between(1, 3) * std::max(scale, 0.5);
        if (outcome == Outcome::kGoal) {
            t = Goal(random, peak, scale, plan);
            goal = peak + random.Between(60, 150);
        } else if (outcome == Outcome::kSave) {
            const double from = peak + random.Between(0.2, 0.6);
            plan.applause.push_back({from, from + random.Between(1.5, 3.5)});
        } else if (outcome == Outcome::kFoul) {
            plan.whistles.push_back(
                {peak + random.Between(0.1, 0.5), random.Uniform() < 0.4 ? 2 : 1, false});
        }
    }
    // In order, and none that would begin after the file has ended.
    for (std::vector<Span>* spans : {&plan.chants, &plan.applause, &plan.stings, &plan.turns}) {
        spans->erase(std::remove_if(spans->begin(), spans->end(),
                                    [&](const Span& span) { return span.from >= seconds; }),
                     spans->end());
        std::sort(spans->begin(), spans->end(),
                  [](const Span& a, const Span& b) { return a.from < b.from; });
    }
    plan.whistles.erase(std::remove_if(plan.whistles.begin(), plan.whistles.end(),
                                       [&](const Blow& blow) { return blow.start >= seconds; }),
                        plan.whistles.end());
    std::sort(plan.whistles.begin(), plan.whistles.end(),
              [](const Blow& a, const Blow& b) { return a.start < b.start; });
    return plan;
}

}  // namespace pairs
