/*
 * Builds a phrase by laying out its sounds one after another in time. Say draws each syllable at
 * random and writes flat or gliding targets into the control tracks of Gestures, while Hiss adds
 * noise to the separate audio-rate track. The targets are left as hard steps, since Say never
 * calls Smooth; that belongs after the phrases are laid down. Pitch is written last because its
 * slope and ending need the phrase's true end and the full list of accents.
 */
#include "articulation.h"

#include <array>
#include <cmath>

#include "biquad.h"
#include "material_basics.h"

namespace pairs {
namespace {

// Vowels of conversation as a man's formants, F1-F3 in Hz where each starts and where it ends, so
// that a diphthong glides where a plain vowel holds.
constexpr double kSpokenVowels[][6] = {
    {270, 2290, 3010, 270, 2290, 3010},  // beet
    {390, 1990, 2550, 390, 1990, 2550},  // bit
    {530, 1840, 2480, 530, 1840, 2480},  // bet
    {660, 1720, 2410, 660, 1720, 2410},  // bat
    {730, 1090, 2440, 730, 1090, 2440},  // father
    {570, 840, 2410, 570, 840, 2410},    // bought
    {440, 1020, 2240, 440, 1020, 2240},  // book
    {300, 870, 2240, 300, 870, 2240},    // boot
    {640, 1190, 2390, 640, 1190, 2390},  // but
    {490, 1350, 1690, 490, 1350, 1690},  // bird
    {500, 1500, 2500, 500, 1500, 2500},  // the schwa of an unstressed syllable
    {730, 1090, 2440, 400, 1900, 2550},  // bite
    {480, 1900, 2500, 300, 2200, 2900},  // bait
    {550, 900, 2400, 420, 950, 2250},    // boat
    {730, 1090, 2440, 450, 1000, 2250},  // bout
};
// kSchwa is a row number in the table above, so it must follow the schwa if rows are added or
// reordered.
constexpr size_t kSpokenVowelCount = sizeof kSpokenVowels / sizeof kSpokenVowels[0], kSchwa = 10;

// The manner picks the branch of articulate, which also fixes how much voice passes: 0.08 of the
// syllable's level in a voiced stop, 0.3 in a voiced fricative, 0.35 in a nasal and 0.6 in an
// approximant.
enum class Manner { kStop, kFricative, kBreath, kNasal, kApproximant };

// A consonant: how it is made, whether the voice goes on through it, where it draws the formants
// (a man's, Hz; a velar's F2 and F3 meet near the vowel's own F2, so it gives none), the band of
// its hiss or its burst (a q of 0 for a broad high-pass), their level against the vowels', how
// long it lasts, and whether a syllable may end in it.
struct Consonant {
    Manner manner;
    bool voiced;
    double f1, f2, f3;
    // Read for stops and fricatives alone; the other manners make no noise of their own, so their
    // rows hold zeros here.
    double hz, q, level;
    double shortest, longest;
    bool closes;
};

// Onsets are drawn evenly from all the rows, so adding a row also changes how often the others are
// heard.
constexpr Consonant kConsonants[] = {
    {Manner::kStop, false, 250, 800, 2200, 1200, 0.8, 0.3, 0.05, 0.08, true},         // p
    {Manner::kStop, true, 250, 800, 2200, 1200, 0.8, 0.15, 0.04, 0.07, false},        // b
    {Manner::kStop, false, 250, 1800, 2700, 4000, 0, 0.5, 0.05, 0.08, true},          // t
    {Manner::kStop, true, 250, 1800, 2700, 4000, 0, 0.25, 0.04, 0.07, true},          // d
    {Manner::kStop, false, 250, 0, 0, 2200, 1.5, 0.5, 0.05, 0.08, true},              // k
    {Manner::kStop, true, 250, 0, 0, 2200, 1.5, 0.25, 0.04, 0.07, false},             // g
    {Manner::kFricative, false, 300, 1800, 2700, 5500, 2.5, 0.3, 0.09, 0.16, true},   // s
    {Manner::kFricative, true, 300, 1800, 2700, 5500, 2.5, 0.15, 0.07, 0.12, true},   // z
    {Manner::kFricative, false, 300, 2000, 2500, 3000, 1.5, 0.32, 0.09, 0.15, true},  // sh
    {Manner::kFricative, false, 300, 900, 2200, 1500, 0, 0.07, 0.08, 0.14, true},     // f
    {Manner::kFricative, true, 300, 900, 2200, 1500, 0, 0.04, 0.06, 0.1, true},       // v
    {Manner::kFricative, false, 300, 1400, 2600, 1800, 0, 0.05, 0.07, 0.12, false},   // th
    {Manner::kBreath, false, 0, 0, 0, 0, 0, 0, 0.05, 0.09, false},                    // h
    {Manner::kNasal, true, 280, 1000, 2200, 0, 0, 0, 0.05, 0.1, true},                // m
    {Manner::kNasal, true, 280, 1500, 2500, 0, 0, 0, 0.05, 0.1, true},                // n
    {Manner::kApproximant, true, 360, 1050, 2650, 0, 0, 0, 0.04, 0.08, true},         // l
    {Manner::kApproximant, true, 380, 1100, 1550, 0, 0, 0, 0.04, 0.08, true},         // r
    {Manner::kApproximant, true, 300, 700, 2200, 0, 0, 0, 0.04, 0.07, false},         // w
    {Manner::kApproximant, true, 280, 2200, 2950, 0, 0, 0, 0.04, 0.07, false},        // y
};
// The row of the /s/ that Say puts before a voiceless stop; it must move with that row.
constexpr size_t kConsonantCount = sizeof kConsonants / sizeof kConsonants[0], kEss = 6;

}  // namespace

void Smooth(double steps, std::vector<double>& x) {
    // Without this, x.size() - 1 below would wrap round on an empty vector.
    if (x.empty()) return;
    const double a = 1 - std::exp(-1 / steps);
    // The forward pass delays each change and the backward pass advances it by as much, so the two
    // cancel. The first value seeds the forward pass, and the last filtered value seeds the
    // backward one.
    for (size_t k = 1; k < x.size(); ++k) x[k] += a * (x[k - 1] - x[k]);
    for (size_t k = x.size() - 1; k > 0; --k) x[k - 1] += a * (x[k] - x[k - 1]);
}

void Hiss(Random& random, double start, double length, double hz, double q, double level,
          double rise, double fall, double rate, std::vector<double>& hiss) {
    const size_t first = static_cast<size_t>(std::max(0.0, start) * rate);
    const size_t count = static_cast<size_t>(length * rate);
    // Noise that would begin past the end is dropped before any random number is drawn; noise that
    // only runs over the end is made whole and cut when mixed.
    if (count < 2 || first >= hiss.size()) return;
    std::vector<double> x(count);
    for (double& v : x) v = random.Normal();
    // For a band at 5500 Hz and a rate of 48000, the high-pass sits at 3300 Hz and the low-pass at
    // 11000, since 2.2 times the centre would be 12100. The caps at 0.4 of the rate keep the
    // cutoffs under half of it.
    if (q > 0) {
        const double centre = std::min(hz, 0.4 * rate);
        Butterworth4(Biquad::Kind::kHighPass, 0.6 * centre, rate, x);
        Biquad(Biquad::Kind::kBandPass, centre, q, rate).Run(x);
        Butterworth4(Biquad::Kind::kLowPass, std::min({2.2 * centre, 11000.0, 0.4 * rate}), rate,
                     x);
    } else {
        Butterworth4(Biquad::Kind::kHighPass, std::min(hz, 0.3 * rate), rate, x);
        Butterworth4(Biquad::Kind::kLowPass, std::min(9000.0, 0.4 * rate), rate, x);
    }
    // Measured after filtering, so that a narrow band comes out as strong as a broad one for the
    // same level. The envelope is applied later and takes a little off.
    const double rms = std::sqrt(MeanSquare(x, false));
    if (rms == 0) return;
    for (size_t i = 0; i < count && first + i < hiss.size(); ++i) {
        hiss[first + i] +=
            level / rms * x[i] * Envelope(static_cast<double>(i) / rate, length, rise, fall);
    }
}

double Say(Random& random, const Talker& talker, double start, double length, double level,
           double rate, Gestures& g) {
    using Formants = std::array<double, 3>;
    const double fs = talker.formants;
    const size_t size = g.f1.size();
    // Writes one sound's targets over whatever the tracks held. The end step is left out, so a
    // sound starting at `to` follows without gap or overlap, and steps past the tracks' end are
    // dropped.
    auto hold = [&](double from, double to, const Formants& a, const Formants& b, double width,
                    double voicing, double breath) {
        const size_t first = Gestures::Index(from), last = std::min(Gestures::Index(to), size);
        for (size_t k = first; k < last; ++k) {
            // Divides by the last step's offset so that the glide lands exactly on `b`: three
            // steps give 0, 0.5 and 1. A single step stays at `a`.
            const double u = last > first + 1 ? static_cast<double>(k - first) /
                                                    static_cast<double>(last - 1 - first)
                                              : 0;
            g.f1[k] = a[0] + u * (b[0] - a[0]);
            g.f2[k] = a[1] + u * (b[1] - a[1]);
            g.f3[k] = a[2] + u * (b[2] - a[2]);
            g.b1[k] = width;
            g.voicing[k] = voicing;
            g.breath[k] = breath;
        }
    };
    // A consonant from `t` beside a vowel of `vowel`, before it when `onset`; returns its end.
    auto articulate = [&](const Consonant& c, double t, const Formants& vowel, double loud,
                          bool onset, bool aspirated) {
        const double d = random.Between(c.shortest, c.longest);
        Formants locus = {c.f1 * fs, c.f2 * fs, c.f3 * fs};
        // The vowel is already scaled by the talker, so the limits are too. For a man's "beet",
        // 1.1 times 2290 is 2519, held to 2300, with F3 at 2550; for "bought", 924 is raised to
        // 1300, with F3 at 1550.
        if (c.f2 == 0) {
            locus[1] = std::clamp(1.1 * vowel[1], 1300 * fs, 2300 * fs);
            locus[2] = locus[1] + 250 * fs;
        }
        // The noise band moves less than the formants do: a talker with formants 1.2 times a man's
        // has it only about 1.1 times higher.
        const double band = c.hz * std::sqrt(fs);
        switch (c.manner) {
            case Manner::kStop: {
                // The closure: silence, or the voice's low murmur behind it.
                hold(t, t + d, locus, locus, 90, c.voiced ? 0.08 * loud : 0, 0);
                t += d;
                if (!onset && random.Uniform() < 0.5) return t;  // left unreleased
                const double burst = random.Between(0.006, 0.015);
                Hiss(random, t, burst, band, c.q, c.level * loud, 0.0005, 0.8 * burst, rate,
                     g.hiss);
                // The breath starts with the burst and runs on under the vowel's formants with no
                // voicing, which delays the voice by 35 to 65 ms.
                if (onset && aspirated) {
                    const double lag = random.Between(0.035, 0.065);
                    hold(t, t + lag, vowel, vowel, 120, 0, 0.5 * loud);
                    return t + lag;
                }
                // The wait before the voice is short here. A burst can outlast it, which does no
                // harm as hiss is added to its own track.
                return t + (c.voiced ? 0.005 : 0.015);
            }
            case Manner::kFricative:
                hold(t, t + d, locus, locus, 100, c.voiced ? 0.3 * loud : 0, 0);
                // The 0.6 comes on top of the table's lower level for voiced sounds: a /z/ hisses
                // at 0.15 times 0.6, or 0.09 of the syllable's level.
                Hiss(random, t, d, band, c.q, c.level * loud * (c.voiced ? 0.6 : 1), 0.025, 0.025,
                     rate, g.hiss);
                return t + d;
            case Manner::kBreath:
                // Takes the formants of the vowel beside it, so an /h/ is that vowel breathed
                // without voice.
                hold(t, t + d, vowel, vowel, 150, 0, 0.6 * loud);
                return t + d;
            case Manner::kNasal:
                hold(t, t + d, locus, locus, 180, 0.35 * loud, 0);
                return t + d;
            case Manner::kApproximant:
                hold(t, t + d, locus, locus, 80, 0.6 * loud, 0);
                return t + d;
        }
        return t + d;
    };

    std::vector<std::array<double, 2>> accents;  // where, and how far up or down
    const double end = start + length;
    double t = start;
    for (bool first = true; t < end; first = false) {
        const bool stressed = random.Uniform() < (first ? 0.5 : 0.33);
        // An unstressed vowel is a schwa about 44% of the time: 0.4 outright, and one in fifteen
        // of the remaining 0.6. The index stays in range only while Uniform is below 1.
        const size_t which = !stressed && random.Uniform() < 0.4
                                 ? kSchwa
                                 : static_cast<size_t>(random.Uniform() * kSpokenVowelCount);
        const double* v = kSpokenVowels[which];
        const Formants from = {v[0] * fs, v[1] * fs, v[2] * fs};
        const Formants to = {v[3] * fs, v[4] * fs, v[5] * fs};
        const double loud = level * (stressed ? 1 : random.Between(0.5, 0.75));
        if (random.Uniform() < 0.75) {
            const Consonant& c =
                kConsonants[static_cast<size_t>(random.Uniform() * kConsonantCount)];
            bool aspirated = c.manner == Manner::kStop && !c.voiced;
            // An /s/ before a voiceless stop takes its breath, as in "speak".
            if (aspirated && random.Uniform() < 0.2) {
                t = articulate(kConsonants[kEss], t, from, loud, true, false);
                aspirated = false;
            }
            t = articulate(c, t, from, loud, true, aspirated);
        }
        double vowel = stressed ? random.Between(0.12, 0.24) : random.Between(0.06, 0.13);
        // The loop tests the time only at a syllable's start, so the last one may run past `end`.
        // A vowel that reaches `end` is stretched, a 0.2 s one to 0.28 s.
        if (t + vowel >= end) vowel *= 1.4;
        hold(t, t + vowel, from, to, random.Between(60, 90), loud, 0);
        {
            // A vowel swells a little through its middle.
            const size_t first = Gestures::Index(t),
                         last = std::min(Gestures::Index(t + vowel), size);
            for (size_t k = first; k < last; ++k) {
                const double u = static_cast<double>(k - first) / static_cast<double>(last - first);
                // Scales what hold has just written, so it must come after it: 0.8 of the level at
                // the edges, full in the middle.
                g.voicing[k] *= 0.8 + 0.2 * std::sin(kPi * u);
            }
        }
        // Each syllable its own step of pitch, a stressed one a clear lift.
        accents.push_back(
            {t + 0.4 * vowel, stressed ? random.Between(0.08, 0.22) : random.Between(-0.08, 0.08)});
        t += vowel;
        if (random.Uniform() < 0.45) {
            const Consonant* c = nullptr;
            // Draws again until the consonant may close a syllable, which 13 of the 19 rows allow;
            // at least one must, or this never ends.
            do {
                c = &kConsonants[static_cast<size_t>(random.Uniform() * kConsonantCount)];
            } while (!c->closes);
            // Uses the vowel's end formants, where a diphthong has arrived, rather than those it
            // began with.
            t = articulate(*c, t, to, loud, false, false);
        }
        if (random.Uniform() < 0.12) t += random.Between(0.03, 0.09);  // between two words
    }
    {
        // Takes the voicing down towards 0.6 over the last 250 ms, leaving breath and hiss as they
        // are.
        const size_t first = Gestures::Index(t - 0.25), last = std::min(Gestures::Index(t), size);
        for (size_t k = first; k < last; ++k) {
            g.voicing[k] *=
                1 - 0.4 * static_cast<double>(k - first) / static_cast<double>(last - first);
        }
    }
    const double base = talker.pitch * random.Between(0.94, 1.06);
    const bool question = random.Uniform() < 0.15;
    // The floor keeps the division below from failing when no syllable was laid down and t equals
    // start.
    const double span = std::max(t - start, 0.1);
    // Reaches 50 ms beyond the phrase on both sides, so that smoothing does not pull its edges
    // towards the pitch outside it.
    for (size_t k = Gestures::Index(start - 0.05); k < std::min(Gestures::Index(t + 0.05), size);
         ++k) {
        const double s = static_cast<double>(k) / kGestureRate;
        // With a base of 100 Hz the line runs from 108 to 90 Hz. The ending then takes it to about
        // 79 Hz, or to 112.5 for a question, before any accents.
        double f = base * (1.08 - 0.18 * std::clamp((s - start) / span, 0.0, 1.0));
        for (const std::array<double, 2>& accent : accents) {
            const double d = (s - accent[0]) / 0.09;
            // An accent of 0.2 lifts the pitch by 20% at its centre and by about 7% at 90 ms to
            // either side. Neighbouring accents multiply where they overlap.
            f *= 1 + accent[1] * std::exp(-d * d);
        }
        const double close = std::clamp((s - (t - 0.3)) / 0.3, 0.0, 1.0);
        f *= question ? 1 + 0.25 * close * close : 1 - 0.12 * close;
        g.f0[k] = f;
    }
    return t;
}

}  // namespace pairs
