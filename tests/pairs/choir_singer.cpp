/*
 * Lays out one singer's notes from the composed phrases, then renders them into two channels. The
 * constructor fixes each note's times, pitch and loudness and points it at tables of one period
 * each, made once per pitch and sound. Sing steps through time, takes level, table blend and pitch
 * from Amplitude, BlendAt and HzAt, and has Read run through the tables at that pitch. Phase,
 * amplitude, vibrato and wandering carry over between calls, so stretches must come in order.
 * Breathe leaves that state alone and adds filtered noise at the times the notes hold.
 */
#include "choir_singer.h"

#include <algorithm>
#include <cmath>

#include "biquad.h"
#include "material_basics.h"

namespace pairs {
namespace {

// The vibrato's turn is worked out for this many frames and made once a step, so a shorter step in
// mid-stretch would quicken the vibrato.
constexpr size_t kControl = 128;  // frames a step of the voice's controls lasts
// The top kPeriodBits of a 32-bit phase pick the table entry; this scales the bits below them to a
// fraction from 0 up to 1.
constexpr double kFraction = 1.0 / (1u << (32 - kPeriodBits));

// The slope is zero at both ends, so glides and blends start and stop without a corner. The clamp
// lets callers pass times before or after the move.
double Ease(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// How long before its vowel each onset begins, s.
double Lead(Random& random, Onset onset) {
    switch (onset) {
        case Onset::kHum:
            return random.Between(0.06, 0.11);
        case Onset::kStop:
            return random.Between(0.04, 0.06);
        case Onset::kBreath:
            return random.Between(0.07, 0.12);
        case Onset::kVowel:
            break;
    }
    return 0;
}

// A stretch of a period read round `step` a frame from `phase`: `after`, or `after` blended over
// `before` with a weight from `w` by `dw` a frame, at an amplitude from `a` by `da`; added to
// `left` and `right` at their gains, where each is given. Returns the phase it ends at.
struct Reading {
    const double* before;  // none where only `after` sounds
    const double* after;
    double w, dw, a, da;
};

// Each table needs 2^kPeriodBits + 1 entries, since interpolation from the last index reads the
// one after it. The phase overflowing 32 bits is what loops the period.
uint32_t Read(const Reading& r, uint32_t phase, uint32_t step, size_t count, double* left,
              double* right, const double gain[2]) {
    constexpr uint32_t kMask = (1u << (32 - kPeriodBits)) - 1;
    double w = r.w, a = r.a;
    for (size_t k = 0; k < count; ++k, a += r.da) {
        // Stepping before reading means the returned phase is that of the last frame read, so the
        // next call goes on without repeating a frame.
        phase += step;
        const uint32_t i = phase >> (32 - kPeriodBits);
        const double fraction =
            static_cast<double>(static_cast<int32_t>(phase & kMask)) * kFraction;
        double v = r.after[i] + fraction * (r.after[i + 1] - r.after[i]);
        if (r.before != nullptr) {
            const double u = r.before[i] + fraction * (r.before[i + 1] - r.before[i]);
            v = u + w * (v - u);
            w += r.dw;
        }
        v *= a;
        if (left != nullptr) left[k] += gain[0] * v;
        if (right != nullptr) right[k] += gain[1] * v;
    }
    return phase;
}

}  // namespace

// Members are initialised in the order the class declares them, so reordering those drawn from
// `random` changes the singer a seed gives. `random_` is seeded last, and Sing draws from it
// alone.
Singer::Singer(Random& random, size_t section, const std::vector<Phrase>& phrases,
               const Placement& placement, double flat, double rate)
    : timbre_{section, random.Between(0.96, 1.05), random.Between(0.1, 0.4)},
      placement_(placement),
      rate_(rate),
      flat_(flat),
      level_(random.Between(0.8, 1.15)),
      release_(random.Between(0.15, 0.4)),
      attack_(random.Between(0.08, 0.2)),
      vibratoHz_(random.Between(5, 6)),
      vibratoCents_(random.Between(4, 10)),
      vibratoDelay_(random.Between(0.15, 0.35)),
      random_(static_cast<uint32_t>(random.Uniform() * 4294967296.0)) {
    const double start = 2 * kPi * random.Uniform();
    vibrato_[0] = std::cos(start), vibrato_[1] = std::sin(start);
    const double turn = 2 * kPi * vibratoHz_ * kControl / rate;
    turn_[0] = std::cos(turn), turn_[1] = std::sin(turn);
    // Tuning in cents and lateness in seconds hold for the whole singer; each note adds a smaller
    // error of its own.
    const double tuning = random.Between(-8, 8), late = random.Between(-0.02, 0.02);
    for (const Phrase& phrase : phrases) {
        const size_t opening = notes_.size();
        const double end = phrase.end + late + random.Between(-0.04, 0.04);
        for (size_t s = 0; s < phrase.syllables.size(); ++s) {
            const Syllable& syllable = phrase.syllables[s];
            const int midi = syllable.midi[section];
            Note note{};
            note.kind = syllable.onset;
            note.vowel = std::max(0.0, syllable.start + late + random.Between(-0.015, 0.015));
            note.onset = note.vowel - Lead(random, note.kind);
            // An onset may not start within 50 ms of the vowel before. With that vowel at 2.00 s
            // and this one at 2.10 s, a lead of 0.09 s is cut so that the onset falls at 2.05 s,
            // not 2.01 s.
            if (s > 0) note.onset = std::max(note.onset, notes_.back().vowel + 0.05);
            note.onset = std::max(0.0, note.onset);
            note.begins = note.kind == Onset::kBreath ? note.vowel : note.onset;
            // Later notes share the first one's start, so the attack, the swell and the settling
            // of the vibrato run over the phrase and do not restart at each syllable.
            if (s > 0) note.begins = notes_[opening].begins;
            // MIDI note 69 is 440 Hz, and cents over 100 are semitones: note 60 sung 6 cents sharp
            // comes to about 262.5 Hz.
            note.hz =
                440 * std::pow(2.0, (midi - 69 + (tuning + random.Between(-6, 6)) / 100) / 12);
            note.opens = s == 0;
            note.sound = PeriodOf(midi, syllable.vowel);
            if (note.kind == Onset::kHum) note.hum = PeriodOf(midi, syllable.hum);
            if (note.kind == Onset::kStop) note.hum = PeriodOf(midi, Sound::kM);
            note.end = std::max(end, note.vowel + 0.1);
            note.loudness = phrase.loudness;
            if (phrase.closes && s + 1 == phrase.syllables.size()) {
                note.closing = PeriodOf(midi, phrase.closing);
                note.closingAt = std::max(note.vowel + 0.1, note.end - random.Between(0.25, 0.45));
            }
            notes_.push_back(note);
        }
    }
    // Each phrase let go in time for the next to come in.
    for (size_t k = 0; k < notes_.size(); ++k) {
        size_t next = k + 1;
        while (next < notes_.size() && !notes_[next].opens) ++next;
        const double room = next < notes_.size() ? notes_[next].onset - notes_[k].end : 10;
        // With 0.3 s before the next phrase, a release of 0.35 s is cut to 0.21 s. The floor of
        // 0.01 s holds even where the phrases overlap, and keeps Amplitude from dividing by zero.
        notes_[k].release = std::max(0.01, std::min(release_, 0.7 * room));
    }
}

// Inserting into a std::map leaves its other elements where they are, so pointers already handed
// to notes stay valid as more periods are made.
const Singer::Period* Singer::PeriodOf(int midi, Sound sound) {
    const std::pair<int, int> key = {midi, static_cast<int>(sound)};
    auto found = periods_.find(key);
    if (found == periods_.end()) {
        found = periods_.emplace(key, SungPeriod(timbre_, midi, sound, rate_)).first;
    }
    return &found->second;
}

// The cursor stays near the last time asked for, so a lookup is usually a step or none. It must go
// back as well as forward, as Sing asks about a step's end before its start. Before the first
// onset the answer is note 0.
size_t Singer::NoteAt(double t) {
    while (cursor_ + 1 < notes_.size() && notes_[cursor_ + 1].onset <= t) ++cursor_;
    while (cursor_ > 0 && notes_[cursor_].onset > t) --cursor_;
    return cursor_;
}

double Singer::Blend::Weight(double t) const {
    return length <= 0 ? 1 : Ease((t - from) / length);
}

double Singer::Amplitude(double t) {
    if (notes_.empty()) return 0;
    const Note& n = notes_[NoteAt(t)];
    if (t < n.begins || t >= n.end + n.release) return 0;
    double a = t - n.begins < attack_ ? 0.5 - 0.5 * std::cos(kPi * (t - n.begins) / attack_) : 1;
    if (t > n.end) a *= 0.5 + 0.5 * std::cos(kPi * (t - n.end) / n.release);
    // A breath or a d holds the voice back before its vowel, and lets it go after.
    if (n.kind == Onset::kBreath || n.kind == Onset::kStop) {
        const bool stop = n.kind == Onset::kStop;
        const double floor = stop ? 0.15 : 0.08, down = stop ? 0.015 : 0.03;
        const double up = stop ? 0.02 : 0.05;
        // `held` rises to 1 after the onset and falls from the vowel on. 10 ms into the vowel
        // after a d it is 0.5, which leaves 1 - 0.85 * 0.5 = 0.575 of the level.
        const double held = t < n.vowel ? Ease((t - n.onset) / down) : 1 - Ease((t - n.vowel) / up);
        a *= 1 - (1 - floor) * held;
    }
    // A phrase swells towards its middle and falls away to its end.
    const double arch = std::sin(kPi * std::clamp((t - n.begins) / (n.end - n.begins), 0.0, 1.0));
    return a * level_ * n.loudness * (0.8 + 0.2 * arch) * (1 + shimmer_);
}

Singer::Blend Singer::BlendAt(double t) {
    const size_t k = NoteAt(t);
    const Note& n = notes_[k];
    // A phrase's first note has nothing to blend from, and this test also keeps k - 1 from running
    // below zero, as note 0 opens a phrase.
    const Period* previous = n.opens ? nullptr : notes_[k - 1].sound;
    if (n.closing != nullptr && t >= n.closingAt) return {n.sound, n.closing, n.closingAt, 0.06};
    if (t >= n.vowel) {
        if (n.hum != nullptr) {
            return {n.hum, n.sound, n.vowel, n.kind == Onset::kStop ? 0.02 : 0.04};
        }
        if (previous != nullptr) {
            return {previous, n.sound, n.vowel, n.kind == Onset::kVowel ? 0.06 : 0.03};
        }
        return {n.sound, n.sound, n.vowel, 0};
    }
    if (n.hum != nullptr) {
        // An opening hum is given as both tables, which Sing reads as one.
        return {previous != nullptr ? previous : n.hum, n.hum, n.onset, 0.025};
    }
    // Under a breath the vowel before dies away.
    const Period* held = previous != nullptr ? previous : n.sound;
    return {held, held, n.onset, 0};
}

double Singer::HzAt(double t) {
    const size_t k = NoteAt(t);
    const Note& n = notes_[k];
    if (!n.opens) {
        const double u = Ease((t - n.onset) / 0.07);
        const double from = notes_[k - 1].hz;
        // The glide is even in pitch, not in hertz: halfway from 220 to 440 Hz it is at 311 Hz.
        return u >= 1 ? n.hz : from * std::pow(n.hz / from, u);
    }
    // A phrase's first note scooped up to from a quarter of a semitone under.
    const double u = Ease((t - n.begins) / 0.12);
    return u >= 1 ? n.hz : n.hz * std::pow(2.0, -0.25 * (1 - u) / 12);
}

void Singer::Sing(size_t from, size_t count, Channels& out) {
    const size_t frames = out[0].size();
    for (size_t i = from; i < from + count; i += kControl) {
        const size_t n = std::min(kControl, from + count - i);
        const double t0 = static_cast<double>(i) / rate_;
        const double t1 = static_cast<double>(i + n) / rate_;
        // The voice's small unsteadiness, of some 2 cents and 3 per cent, wandering over a
        // quarter of a second or so.
        wander_ = 0.99 * wander_ + 0.485 * random_.Between(-1, 1);
        shimmer_ = 0.99 * shimmer_ + 0.0073 * random_.Between(-1, 1);
        // Starting from the level the last step ended at, not one worked out afresh, keeps the
        // loudness free of jumps when the shimmer or the note changes.
        const double a0 = amplitude_, a1 = Amplitude(t1);
        amplitude_ = a1;
        if (a0 == 0 && a1 == 0) continue;
        const Blend blend = BlendAt(t0);
        const double w = blend.Weight(t0);
        const double dw = (blend.Weight(t1) - w) / static_cast<double>(n);
        const Note& note = notes_[NoteAt(t0)];
        // The vibrato a turning phasor, a turn each step.
        const double re = vibrato_[0], im = vibrato_[1];
        const double norm = 1.5 - 0.5 * (re * re + im * im);
        vibrato_[0] = norm * (re * turn_[0] - im * turn_[1]);
        vibrato_[1] = norm * (re * turn_[1] + im * turn_[0]);
        const double settle = std::clamp((t0 - note.begins - vibratoDelay_) / 0.3, 0.0, 1.0);
        const double cents =
            vibratoCents_ * settle * vibrato_[1] + wander_ - std::min(30.0, flat_ * t0);
        // 2^(cents / 1200) by its series, a few cents being near enough to none.
        const double x = cents * 0.00057762265;
        const double hz = HzAt(t0) * (1 + x * (1 + x / 2 * (1 + x / 3)));
        // The share of a period one frame covers, in units of 2^-32: 440 Hz at a rate of 48000
        // gives 39370533.
        const uint32_t step = static_cast<uint32_t>(hz / rate_ * 4294967296.0);
        Reading reading{blend.before->data(),
                        blend.after->data(),
                        w,
                        dw,
                        a0,
                        (a1 - a0) / static_cast<double>(n)};
        if (reading.before == reading.after || (w == 1 && dw == 0)) reading.before = nullptr;
        // Each microphone as far as the file goes, which for the later one is not as far.
        const size_t room[2] = {frames - std::min(frames, i + placement_.delay[0]),
                                frames - std::min(frames, i + placement_.delay[1])};
        const size_t both = std::min({n, room[0], room[1]});
        double* at[2] = {nullptr, nullptr};
        for (size_t m = 0; m < 2; ++m) {
            if (room[m] > 0) at[m] = out[m].data() + i + placement_.delay[m];
        }
        const uint32_t phase = phase_;
        phase_ = Read(reading, phase, step, both, at[0], at[1], placement_.gain);
        const size_t c = room[0] > room[1] ? 0 : 1;
        // Where one microphone's channel runs out first, the other gets the rest alone, with
        // weight and amplitude moved on to where the shared part stopped.
        if (std::min(n, room[c]) > both) {
            reading.w += reading.dw * static_cast<double>(both);
            reading.a += reading.da * static_cast<double>(both);
            double* one[2] = {nullptr, nullptr};
            one[c] = at[c] + both;
            Read(reading, phase_, step, std::min(n, room[c]) - both, one[0], one[1],
                 placement_.gain);
        }
        // The phase moves on by the whole step however much was written, so frames cut off at the
        // file's end do not shift it.
        phase_ = phase + static_cast<uint32_t>(n) * step;
    }
}

void Singer::Breathe(Random& random, Channels& out) const {
    const size_t frames = out[0].size();
    // Band noise of `length` s from `start`, dying away above 7 kHz, of RMS `level` against the
    // singing, under an envelope that rises over `rise` and falls over `fall`, as each microphone
    // hears it.
    auto add = [&](double start, double length, double hz, double q, double level, double rise,
                   double fall) {
        const size_t count = static_cast<size_t>(length * rate_);
        if (count < 2) return;
        std::vector<double> x(count);
        Biquad band(Biquad::Kind::kBandPass, std::min(hz * timbre_.formants, 0.4 * rate_), q,
                    rate_);
        Biquad under(Biquad::Kind::kLowPass, std::min(7000.0, 0.4 * rate_), 0.7, rate_);
        double sum = 0;
        for (double& v : x) {
            v = under.Step(band.Step(random.Between(-1, 1)));
            sum += v * v;
        }
        // Scaling by the RMS measured after the filters makes `level` hold whatever the band's
        // width; the tiny term guards against dividing by zero.
        const double gain = level * level_ / std::sqrt(sum / static_cast<double>(count) + 1e-30);
        const size_t first = static_cast<size_t>(std::max(0.0, start) * rate_);
        for (size_t i = 0; i < count; ++i) {
            const double v =
                gain * x[i] * Envelope(static_cast<double>(i) / rate_, length, rise, fall);
            for (size_t c = 0; c < 2; ++c) {
                const size_t to = first + i + placement_.delay[c];
                if (to < frames) out[c][to] += placement_.gain[c] * v;
            }
        }
    };
    double quiet = 0;  // where the phrase before falls silent
    for (const Note& n : notes_) {
        if (n.opens) {
            const double to = n.begins - random.Between(0.05, 0.15);
            // For a voice entering at 5.0 s, a breath ending at 4.9 s and meant to start at 4.5 s
            // waits until 4.65 s if the last phrase falls silent at 4.6 s. Its 0.25 s is enough to
            // keep; at 0.15 s or less it is left out.
            const double from = std::max(to - random.Between(0.25, 0.5), quiet + 0.05);
            if (to - from > 0.15) {
                add(from, to - from, random.Between(1500, 2200), 0.6, random.Between(0.02, 0.04),
                    0.4 * (to - from), 0.3 * (to - from));
            }
        }
        if (n.kind == Onset::kBreath) {
            // The h runs 20 ms into the vowel, so the noise fades while the voice comes up.
            add(n.onset, n.vowel - n.onset + 0.02, 1400, 1.2, 0.06, 0.02, 0.03);
        } else if (n.kind == Onset::kStop) {
            add(n.vowel, 0.008, 3500, 1.5, 0.08, 0.0005, 0.006);
        }
        quiet = std::max(quiet, n.end + n.release);
    }
}

}  // namespace pairs
