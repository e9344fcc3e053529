#include "sports_commentary.h"

#include <algorithm>
#include <cmath>

#include "articulation.h"
#include "biquad.h"
#include "broadcast_voice.h"
#include "dynamics.h"
#include "material_basics.h"

namespace pairs {
namespace {

// The gestures of [from, to) s held at the formants `f` (a man's, Hz, times the talker's) and the
// first's width, with `voicing`.
void Hold(double from, double to, const double f[3], double fs, double voicing, Gestures& g) {
    const size_t last = std::min(Gestures::Index(to), g.f1.size());
    for (size_t k = Gestures::Index(from); k < last; ++k) {
        g.f1[k] = f[0] * fs, g.f2[k] = f[1] * fs, g.f3[k] = f[2] * fs;
        g.b1[k] = 100, g.voicing[k] = voicing, g.breath[k] = 0;
    }
}

// A stretch of talk between pauses, from `origin` s of the file, its gestures in its own time, so
// that no voice need be held for the whole of a long file; and how loud its phrases were asked
// to be on the whole, which the voice, set to one level, is brought back to.
struct Spell {
    static constexpr double kLongest = 25;  // s of phrases, the last allowed to run on

    // Room for `seconds` of phrases, and for the last to run on by a syllable and ring.
    Spell(const Talker& talker, double from, double seconds, double rate)
        : origin(from), g(talker, static_cast<size_t>((seconds + 4.5) * rate), rate) {}

    void Said(double level, double from, double to) {
        loudness += level * (to - from), spoken += to - from, end = std::max(end, to);
    }

    double origin;
    Gestures g;
    double loudness = 0, spoken = 0, end = 0;  // end: s of the spell's own time
};

// The excitement of the moment in the phrase said over [from, to) s of `spell`: its pitch up by
// as much as half again and its mouth a little wider, as a commentator's rise with the play.
void Excite(const SportsPlan& plan, double from, double to, Spell& spell) {
    Gestures& g = spell.g;
    const size_t last = std::min(Gestures::Index(to + 0.05), g.f0.size());
    for (size_t k = Gestures::Index(from - 0.05); k < last; ++k) {
        const double s = spell.origin + static_cast<double>(k) / kGestureRate;
        const double x = std::max(0.0, (plan.Excitement(s) - 0.12) / 0.88);
        g.f0[k] *= 1 + 0.5 * x;
        g.f1[k] *= 1 + 0.12 * x;
    }
}

// A goal shouted from `start` s at `loud`: a velar's closure and burst, then a vowel drawn out for
// 1.8-3.5 s from the "o" of "boat" into the "a" of "father", the pitch near twice the talker's,
// rising into it, shaking a little and falling at the end, and an "l" that dies away. Returns
// its end.
double ShoutGoal(Random& random, const Talker& talker, double start, double loud, double rate,
                 Gestures& g) {
    constexpr double kVelar[3] = {250, 1700, 1950}, kO[3] = {620, 900, 2400};
    constexpr double kA[3] = {880, 1150, 2450}, kL[3] = {360, 1050, 2650};
    const double fs = talker.formants;
    const double length = random.Between(1.8, 3.5), base = talker.pitch * random.Between(1.6, 1.9);
    Hold(start, start + 0.05, kVelar, fs, 0.1 * loud, g);
    Hiss(random, start + 0.05, 0.012, 2200 * std::sqrt(fs), 1.5, 0.4 * loud, 0.0005, 0.01, rate,
         g.hiss);
    const double vowel = start + 0.065, end = vowel + length;
    const size_t last = std::min(Gestures::Index(end), g.f1.size());
    for (size_t k = Gestures::Index(vowel); k < last; ++k) {
        const double u = (static_cast<double>(k) / kGestureRate - vowel) / length;
        const double into = std::clamp((u - 0.1) / 0.25, 0.0, 1.0);  // from "o" into "a"
        g.f1[k] = fs * (kO[0] + into * (kA[0] - kO[0]));
        g.f2[k] = fs * (kO[1] + into * (kA[1] - kO[1]));
        g.f3[k] = fs * (kO[2] + into * (kA[2] - kO[2]));
        g.b1[k] = 100, g.breath[k] = 0;
        g.voicing[k] = loud * (0.9 + 0.1 * std::sin(kPi * u));
        const double shake = 1 + 0.025 * std::sin(2 * kPi * 5.5 * u * length);
        const double contour = 0.9 + 0.15 * std::min(1.0, u / 0.3) - 0.25 * std::max(0.0, u - 0.8);
        g.f0[k] = base * contour * shake;
    }
    Hold(end, end + 0.08, kL, fs, 0.6 * loud, g);
    const size_t fade = Gestures::Index(end + 0.08), gone = Gestures::Index(end + 0.25);
    for (size_t k = fade; k < std::min(gone, g.f0.size()); ++k) {
        g.f1[k] = kL[0] * fs, g.f2[k] = kL[1] * fs, g.f3[k] = kL[2] * fs;
        g.voicing[k] =
            0.6 * loud * static_cast<double>(gone - k) / static_cast<double>(gone - fade);
        g.f0[k] = base * 0.8;
    }
    return end + 0.25;
}

// The first of the plan's moments after `t` s that a phrase must end before: a turn of the
// co-commentator's, a sting, or a goal to shout.
double Until(const SportsPlan& plan, double t, double seconds) {
    double until = seconds;
    for (const std::vector<Span>* spans : {&plan.turns, &plan.stings}) {
        for (const Span& span : *spans) {
            if (span.from > t) until = std::min(until, span.from);
        }
    }
    for (const Roar& roar : plan.roars) {
        if (roar.start > t) until = std::min(until, roar.start);
    }
    return until;
}

// A breath in before a phrase at `t` s, after a pause that began at `last`.
void Breathe(Random& random, double t, double last, double rate, Gestures& g) {
    if (t - last <= 0.3 || random.Uniform() >= 0.6) return;
    const double to = t - random.Between(0.03, 0.08);
    const double from = std::max({to - random.Between(0.12, 0.3), last + 0.03, 0.0});
    if (to - from > 0.08) {
        Hiss(random, from, to - from, random.Between(900, 1600), 0.7, random.Between(0.03, 0.06),
             0.4 * (to - from), 0.3 * (to - from), rate, g.hiss);
    }
}

// A phrase of `spell` from `t` s of the file, of about `length` s at `level`, excited as the
// play is; returns where it ends.
double Phrase(Random& random, const Talker& talker, const SportsPlan& plan, double t, double length,
              double level, double& last, double rate, Spell& spell) {
    Breathe(random, t - spell.origin, last - spell.origin, rate, spell.g);
    last = spell.origin + Say(random, talker, t - spell.origin, length, level, rate, spell.g);
    spell.Said(level, t - spell.origin, last - spell.origin);
    Excite(plan, t - spell.origin, last - spell.origin, spell);
    return last;
}

// Speaks `spell` as the broadcast's talker's gestures are, through the booth's chain: the lip
// microphone's low cut and a compressor over the talk, and FM's band; and adds it to both sides at
// `gain`, brought back to the loudness its phrases were asked for.
void Speak(Random& random, const Talker& talker, Spell& spell, double gain, double rate,
           Channels& out) {
    if (spell.spoken <= 0) return;
    Gestures& g = spell.g;
    Smooth(20, g.f0);
    Smooth(3, g.voicing);
    Smooth(3, g.breath);
    for (std::vector<double>* x : {&g.f1, &g.f2, &g.f3, &g.b1}) Smooth(15, *x);
    const size_t frames = std::min(g.hiss.size(), static_cast<size_t>((spell.end + 0.3) * rate));
    Channels voice(1);
    voice[0] = Voice(random, talker, g, frames, rate);
    Biquad(Biquad::Kind::kHighPass, random.Between(90, 130), 0.7, rate).Run(voice[0]);
    Compressor{-random.Between(12, 16), random.Between(2.5, 3.5), random.Between(0.002, 0.004),
               random.Between(0.1, 0.2), 0}
        .Run(rate, voice);
    BandLimit(rate, voice[0]);
    const double scale = gain * spell.loudness / spell.spoken / 0.9;
    const size_t first = static_cast<size_t>(spell.origin * rate);
    for (size_t i = 0; i < frames && first + i < out[0].size(); ++i) {
        out[0][first + i] += scale * voice[0][i];
        out[1][first + i] += scale * voice[0][i];
    }
}

// The main commentator: spell after spell of phrases, quicker and shorter of pause as the play
// excites him, where nobody else has the floor; and each goal shouted, a spell of its own.
void Main(Random& random, const Talker& talker, const SportsPlan& plan, double gain, double rate,
          Channels& out) {
    const double seconds = static_cast<double>(out[0].size()) / rate;
    double t = random.Between(0.05, 0.3);
    size_t goal = 0;
    while (t < seconds - 0.5) {
        if (goal < plan.roars.size() && t >= plan.roars[goal].start - 0.35) {
            const double at = std::max(t, plan.roars[goal].start);
            Spell shout(talker, at - 0.05, 0, rate);
            const double loud = random.Between(1.5, 1.9);
            const double end = ShoutGoal(random, talker, 0.05, loud, rate, shout.g);
            shout.Said(loud, 0.05, end);
            Speak(random, talker, shout, gain, rate, out);
            t = shout.origin + end + random.Between(0.2, 0.5);
            ++goal;
            continue;
        }
        if (plan.Quiet(t)) {
            t += 0.05;
            continue;
        }
        const double until = Until(plan, t, seconds) - 0.35;
        const double from = std::max(0.0, t - 0.5);
        Spell spell(talker, from, std::min(until - from, Spell::kLongest + 0.5), rate);
        double last = -1;
        while (t < until - 0.4 && t - spell.origin < Spell::kLongest) {
            const double e = plan.Excitement(t);
            const double length = std::min(random.Between(1.2, 3.5) * (1 - 0.4 * e), until - t);
            const double level = (0.8 + 0.5 * e) * random.Between(0.9, 1.05);
            Phrase(random, talker, plan, t, length, level, last, rate, spell);
            t = last + random.Between(0.15, 0.45) * (1 - 0.6 * e);
        }
        Speak(random, talker, spell, gain, rate, out);
        if (t >= until - 0.4) t = std::max(t, until + 0.36);
    }
}

// The co-commentator: calmer phrases with longer pauses, a spell to each of his turns.
void Second(Random& random, const Talker& talker, const SportsPlan& plan, double gain, double rate,
            Channels& out) {
    const double seconds = static_cast<double>(out[0].size()) / rate;
    for (const Span& turn : plan.turns) {
        const double to = std::min({turn.to, seconds, turn.from + Spell::kLongest});
        const double from = std::max(0.0, turn.from - 0.5);
        Spell spell(talker, from, to - from, rate);
        double last = -1;
        for (double t = turn.from; t < to - 0.6;) {
            const double length = std::min(random.Between(1.2, 3), to - t);
            t = Phrase(random, talker, plan, t, length, random.Between(0.8, 0.95), last, rate,
                       spell) +
                random.Between(0.25, 0.6);
        }
        Speak(random, talker, spell, gain, rate, out);
    }
}

}  // namespace

void Commentate(Random& random, const SportsPlan& plan, double gain, double rate, Channels& out) {
    // Most often two men, now and then a woman leading or alongside.
    const Talker man = {random.Between(105, 135), random.Between(0.95, 1.02), 0.42, 0.16,
                        random.Between(0.02, 0.04)};
    const Talker other = {random.Between(90, 110), random.Between(0.97, 1.04), 0.42, 0.17,
                          random.Between(0.02, 0.04)};
    const Talker woman = {random.Between(180, 215), random.Between(1.12, 1.18), 0.46, 0.22,
                          random.Between(0.04, 0.06)};
    const double u = random.Uniform();
    Main(random, u < 0.15 ? woman : man, plan, gain, rate, out);
    Second(random,
           u < 0.15  ? other
           : u < 0.3 ? woman
                     : other,
           plan, gain * random.Between(0.8, 0.95), rate, out);
}

}  // namespace pairs
