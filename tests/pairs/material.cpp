#include "material.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "articulation.h"
#include "biquad.h"
#include "dynamics.h"
#include "material_basics.h"
#include "material_kinds.h"
#include "oscillators.h"

namespace pairs {
namespace {

// Vowels as their first three formants, Hz.
constexpr double kVowels[][3] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240},
                                 {530, 1840, 2480}, {570, 840, 2410},  {440, 1020, 2240}};

// A bell-shaped weight for a harmonic at `hz`: 1 at the centre, 1/2 one width away and 1/5 two
// widths away. It never reaches zero, so harmonics between formants stay faintly present.
double Resonance(double hz, double centre, double width) {
    const double d = (hz - centre) / width;
    return 1 / (1 + d * d);
}

// A speaker: the pitch range, the formants as a multiple of kVowels' (a shorter vocal tract
// raises them all), the level, and the digital silence between phrases.
struct Voice {
    double lowHz = 95, highHz = 210;
    double formants = 1;
    double level = 1;
    double shortestPause = 0.3, longestPause = 0.8;
};

// A low man's voice, a man's, a woman's and a child's.
constexpr Voice kSpeakers[] = {
    {75, 130, 0.92, 1.1}, {100, 180, 1, 1}, {165, 280, 1.16, 0.85}, {230, 380, 1.3, 0.75}};

Voice Speaker(Random& random, double shortestPause, double longestPause) {
    Voice voice = kSpeakers[static_cast<size_t>(random.Uniform() * 4)];
    voice.shortestPause = shortestPause;
    voice.longestPause = longestPause;
    return voice;
}

// Voiced syllables (a gliding pitch through three formants) and fricatives (band noise), in
// phrases of 1.2-2.8 s with digital silence between, each phrase by one of `voices`.
std::vector<double> Speech(Random& random, size_t frames, double rate,
                           const std::vector<Voice>& voices = {Voice()}) {
    std::vector<double> out(frames, 0.0);
    double t = random.Between(0.05, 0.3);
    const double seconds = static_cast<double>(frames) / rate;
    while (t < seconds) {
        const Voice& voice = voices.size() == 1
                                 ? voices[0]
                                 : voices[static_cast<size_t>(random.Uniform() *
                                                              static_cast<double>(voices.size()))];
        const double phraseEnd = t + random.Between(1.2, 2.8);
        const double pitch = random.Between(voice.lowHz, voice.highHz);
        while (t < phraseEnd) {
            const double length = random.Between(0.12, 0.3);
            const size_t first = static_cast<size_t>(t * rate);
            const size_t count = static_cast<size_t>(length * rate);
            const double level = random.Between(0.15, 0.45) * voice.level;
            if (random.Uniform() < 0.25) {
                std::vector<double> noise(count);
                for (double& x : noise) x = random.Normal();
                Biquad(Biquad::Kind::kBandPass, random.Between(3000, 6500), 1.5, rate).Run(noise);
                for (size_t i = 0; i < count && first + i < frames; ++i) {
                    out[first + i] += 0.6 * level * noise[i] *
                                      Envelope(static_cast<double>(i) / rate, length, 0.02, 0.03);
                }
            } else {
                const double* vowel = kVowels[static_cast<size_t>(random.Uniform() * 6)];
                const double from = pitch * random.Between(0.85, 1.2);
                const double to = pitch * random.Between(0.8, 1.15);
                const int harmonics = static_cast<int>(5000 / std::max(from, to));
                std::vector<double> weight(static_cast<size_t>(harmonics) + 1);
                double phase = 0;
                for (size_t i = 0; i < count && first + i < frames; ++i) {
                    const double u = static_cast<double>(i) / static_cast<double>(count);
                    const double f0 = from + (to - from) * u;
                    phase += f0 / rate;
                    phase -= std::floor(phase);
                    if (i % 64 == 0) {
                        for (int k = 1; k <= harmonics; ++k) {
                            const double hz = k * f0;
                            weight[static_cast<size_t>(k)] =
                                (Resonance(hz, voice.formants * vowel[0], 90) +
                                 0.6 * Resonance(hz, voice.formants * vowel[1], 110) +
                                 0.3 * Resonance(hz, voice.formants * vowel[2], 150)) /
                                std::sqrt(k);
                        }
                    }
                    double sum = 0;
                    for (int k = 1; k <= harmonics; ++k) {
                        sum += weight[static_cast<size_t>(k)] * std::sin(2 * kPi * k * phase);
                    }
                    out[first + i] += 0.5 * level * sum * Envelope(u * length, length, 0.015, 0.04);
                }
            }
            t += length + random.Between(0.0, 0.06);
        }
        t += random.Between(voice.shortestPause, voice.longestPause);
    }
    return out;
}

// Notes of a scale on a beat, three partials and more each, decaying like a struck string, a
// bass an octave or two below, and short noise bursts like a hi-hat; `silences` leaves 2 s of
// digital silence after every 1.5 s of it.
void Music(Random& random, double rate, bool silences, Channels& out) {
    // `out` must already hold two channels of equal length; notes are added to what is there, so
    // they may overlap.
    const size_t frames = out[0].size();
    const double beat = 60 / random.Between(96, 140);
    const double root = random.Between(110, 220);
    constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    const double seconds = static_cast<double>(frames) / rate;
    for (double t = random.Between(0.02, 0.2); t < seconds; t += beat / 2) {
        // Time is cut into stretches of 3.5 s, with notes started only in the first 1.5 s of each:
        // t = 4.0 lies 0.5 s into its stretch and plays, t = 5.2 lies 1.7 s in and is skipped.
        if (silences && std::fmod(t, 3.5) > 1.5) continue;
        const int notes = 1 + static_cast<int>(random.Uniform() * 3);
        // The pass with n == notes is the bass, so a step sounds one to three notes and a bass.
        for (int n = 0; n <= notes; ++n) {
            const bool bass = n == notes;
            // A scale step of 7 semitones over a root of 200 Hz gives 200 * 2^(7/12), about 299.7
            // Hz. A note may then be doubled, and the bass is halved.
            const double hz =
                root * std::pow(2.0, kScale[static_cast<size_t>(random.Uniform() * 10)] / 12.0) *
                (bass ? 0.5 : 1 + std::floor(random.Uniform() * 2));
            const double pan = bass ? 0.5 : random.Uniform();
            const double decay = random.Between(0.25, 1.2);
            const double level = random.Between(0.03, 0.09) * (bass ? 1.5 : 1);
            // After four decay times the note is down to e^-4, about 2% of its level, and can be
            // cut.
            double end = t + 4 * decay;
            // A note may not ring into the silence: one struck at t = 4.0 must end by 3.5 + 1.5 =
            // 5.0 s.
            if (silences) end = std::min(end, (std::floor(t / 3.5) * 3.5) + 1.5);
            const size_t first = static_cast<size_t>(t * rate);
            const size_t last = std::min(frames, static_cast<size_t>(end * rate));
            const double phase = random.Uniform();
            for (size_t i = first; i < last; ++i) {
                const double u = static_cast<double>(i - first) / rate;
                // A 4 ms attack, the decay, and a 10 ms fade to zero at `end`. The fade matters
                // where the silence cuts a note short while it is still loud, which would
                // otherwise make a click.
                const double env = std::min(1.0, u / 0.004) * std::exp(-u / decay) *
                                   std::min(1.0, (end - static_cast<double>(i) / rate) / 0.01);
                double cycles = hz * u + phase;
                cycles -= std::floor(cycles);
                double sum = 0;
                // Partials at or above 15 kHz are left out, which keeps them well below half of a
                // 48 kHz rate.
                for (int k = 1; k <= 5 && k * hz < 15000; ++k) {
                    sum += std::sin(2 * kPi * k * cycles) / (k * k);
                }
                out[0][i] += level * env * sum * (1 - pan);
                out[1][i] += level * env * sum * pan;
            }
        }
        if (random.Uniform() < 0.6) {
            const size_t first = static_cast<size_t>(t * rate);
            const size_t count = static_cast<size_t>(0.03 * rate);
            std::vector<double> noise(count);
            for (double& x : noise) x = random.Normal();
            Biquad(Biquad::Kind::kHighPass, 7000, 0.7, rate).Run(noise);
            for (size_t i = 0; i < count && first + i < frames; ++i) {
                // The burst dies away with a time constant of 8 ms, so at its cut after 30 ms it
                // is at about 2%.
                const double env = std::exp(-static_cast<double>(i) / rate / 0.008);
                out[0][first + i] += 0.02 * noise[i] * env;
                out[1][first + i] += 0.02 * noise[i] * env * 0.7;
            }
        }
    }
}

// 150-250 ms tones of 300-3 000 Hz with 40-100 ms of silence between, 5 ms ramps.
void Tones(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    for (double t = 0.05; t < seconds;) {
        const double length = random.Between(0.15, 0.25);
        // Both channels start and stop together but draw their own pitch, so the silences between
        // tones fall at the same time in both.
        for (std::vector<double>& channel : out) {
            const double hz = random.Between(300, 3000);
            const size_t first = static_cast<size_t>(t * rate);
            for (size_t i = 0; i < static_cast<size_t>(length * rate) && first + i < frames; ++i) {
                const double u = static_cast<double>(i) / rate;
                double cycles = hz * u;
                cycles -= std::floor(cycles);
                channel[first + i] =
                    0.4 * std::sin(2 * kPi * cycles) * Envelope(u, length, 0.005, 0.005);
            }
        }
        t += length + random.Between(0.04, 0.1);
    }
}

// Paul Kellet's economy pink filter.
class PinkFilter {
  public:
    double Step(double white) {
        b0_ = 0.99765 * b0_ + white * 0.0990460;
        b1_ = 0.96300 * b1_ + white * 0.2965164;
        b2_ = 0.57000 * b2_ + white * 1.0526913;
        return b0_ + b1_ + b2_ + white * 0.1848;
    }

  private:
    double b0_ = 0, b1_ = 0, b2_ = 0;
};

// Pink noise, -14 dBFS RMS or so.
void Pink(Random& random, Channels& out) {
    for (std::vector<double>& channel : out) {
        PinkFilter pink;
        for (double& x : channel) x = 0.3 * pink.Step(random.Normal() * 0.25);
    }
}

// Every channel scaled so that the whole has `db` dBFS RMS.
void ScaleTo(double db, Channels& out) {
    double sum = 0;
    for (const std::vector<double>& channel : out) sum += MeanSquare(channel, false);
    const double level = std::sqrt(sum / static_cast<double>(out.size()));
    if (level == 0) return;
    const double gain = std::pow(10.0, db / 20) / level;
    for (std::vector<double>& channel : out) {
        for (double& x : channel) x *= gain;
    }
}

// Adds `x` from frame `first` to each channel, times `left` and `right`.
void AddAt(const std::vector<double>& x, size_t first, double left, double right, Channels& out) {
    for (size_t i = 0; i < x.size() && first + i < out[0].size(); ++i) {
        out[0][first + i] += left * x[i];
        out[1][first + i] += right * x[i];
    }
}

// Adds a sine of `hz` dying away with time constant `decay`, by a turning phasor, which keeps a
// note of many partials cheap over a long file.
void Ring(double hz, double amplitude, double decay, double phase, double rate,
          std::vector<double>& x) {
    const double step = 2 * kPi * hz / rate;
    const double c = std::cos(step), s = std::sin(step);
    const double fall = std::exp(-1 / (decay * rate));
    double re = std::cos(2 * kPi * phase), im = std::sin(2 * kPi * phase);
    for (double& v : x) {
        v += amplitude * im;
        const double next = re * c - im * s;
        im = re * s + im * c;
        re = next;
        amplitude *= fall;
    }
}

// Ramps `x` in over `rise` seconds and out over its last `fall`.
void Fade(double rise, double fall, double rate, std::vector<double>& x) {
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double at = static_cast<double>(i);
        x[i] *= std::min({1.0, at / (rise * rate), (n - at) / (fall * rate)});
    }
}

// A plucked note of five harmonics, falling away over `decay` seconds.
std::vector<double> Pluck(double hz, double decay, double level, double rate) {
    std::vector<double> x(static_cast<size_t>(4 * decay * rate), 0.0);
    for (int k = 1; k <= 5 && k * hz < 15000; ++k) {
        Ring(k * hz, level / (k * k), decay / k, 0.1 * k, rate, x);
    }
    Fade(0.004, 0.01, rate, x);
    return x;
}

// Band noise of `count` frames.
std::vector<double> Noise(Random& random, size_t count, Biquad::Kind kind, double hz, double q,
                          double rate) {
    std::vector<double> x(count);
    for (double& v : x) v = random.Normal();
    Biquad(kind, hz, q, rate).Run(x);
    return x;
}

// A room's tail by Schroeder's design: six combs side by side, each fed back so that it falls
// 60 dB in `t60`, a little low-passed so that the highs die sooner, then two all-passes that
// smear the echoes into noise. The sides' delays stand apart, so their tails differ.
std::vector<double> Tail(const std::vector<double>& x, double t60, int side, double rate) {
    constexpr double kCombs[] = {0.0297, 0.0371, 0.0411, 0.0437, 0.0503, 0.0571};
    const double spread = 1 + 0.023 * side;
    std::vector<double> y(x.size(), 0.0);
    for (double seconds : kCombs) {
        const size_t delay = static_cast<size_t>(seconds * spread * rate);
        const double feedback = std::pow(10.0, -3 * static_cast<double>(delay) / rate / t60);
        std::vector<double> line(delay, 0.0);
        double low = 0;
        for (size_t i = 0, at = 0; i < x.size(); ++i) {
            const double v = line[at];
            y[i] += v / 6;
            low += 0.6 * (v - low);
            line[at] = x[i] + feedback * low;
            if (++at == delay) at = 0;
        }
    }
    for (double seconds : {0.005, 0.0017}) {
        const size_t delay = static_cast<size_t>(seconds * spread * rate);
        std::vector<double> line(delay, 0.0);
        for (size_t i = 0, at = 0; i < y.size(); ++i) {
            const double v = line[at];
            const double out = v - 0.7 * y[i];
            line[at] = y[i] + 0.7 * out;
            y[i] = out;
            if (++at == delay) at = 0;
        }
    }
    return y;
}

// Several speakers, a phrase each in turn, with 1-4 s of digital silence between.
std::vector<double> Voices(Random& random, size_t frames, double rate) {
    std::vector<Voice> voices(std::begin(kSpeakers), std::end(kSpeakers));
    for (Voice& voice : voices) voice.shortestPause = 1, voice.longestPause = 4;
    return Speech(random, frames, rate, voices);
}

// Brown noise, low-passed, with a little hiss: the rumble of an engine and a road in a cabin.
std::vector<double> Rumble(Random& random, size_t frames, double rate) {
    std::vector<double> x(frames);
    double brown = 0;
    for (double& v : x) v = brown = 0.998 * brown + random.Normal();
    Butterworth4(Biquad::Kind::kLowPass, 700, rate, x);
    Butterworth4(Biquad::Kind::kHighPass, 20, rate, x);
    std::vector<double> hiss = Noise(random, frames, Biquad::Kind::kLowPass, 3000, 0.7, rate);
    for (size_t i = 0; i < frames; ++i) x[i] += 0.5 * hiss[i];
    return x;
}

// A speaker over the noise of a cabin around -35 dBFS RMS, mostly the same in both channels,
// the voice 15-25 dB above it where it speaks, and lower where that would clip.
void Cabin(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const std::vector<double> common = Rumble(random, frames, rate);
    const double noiseDb = random.Between(-37, -33);
    for (std::vector<double>& channel : out) {
        channel = Rumble(random, frames, rate);
        for (size_t i = 0; i < frames; ++i) channel[i] = 0.8 * common[i] + 0.5 * channel[i];
    }
    ScaleTo(noiseDb, out);
    const std::vector<Voice> voice = {Speaker(random, 0.4, 1.5)};
    std::vector<double> speech = Speech(random, frames, rate, voice);
    const double level = std::sqrt(MeanSquare(speech, true));
    if (level == 0) return;
    double gain = std::pow(10.0, (noiseDb + random.Between(15, 25)) / 20) / level;
    double peak = 0;
    for (double x : speech) peak = std::max(peak, std::fabs(x));
    gain = std::min(gain, 0.8 / peak);
    for (std::vector<double>& channel : out) {
        for (size_t i = 0; i < frames; ++i) channel[i] += gain * speech[i];
    }
}

// G.711's µ-law: a 16-bit sample to its eight bits and back.
uint8_t MuLaw(int sample) {
    constexpr int kBias = 0x84, kClip = 32635;
    const int sign = sample < 0 ? 0x80 : 0;
    const int magnitude = std::min(std::abs(sample), kClip) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | exponent << 4 | mantissa));
}

int FromMuLaw(uint8_t code) {
    const int bits = ~code & 0xFF;
    const int exponent = (bits >> 4) & 7, mantissa = bits & 0x0F;
    const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return bits & 0x80 ? -magnitude : magnitude;
}

// A caller as a telephone line carries one: the band 300-3 400 Hz, through µ-law's eight bits.
std::vector<double> Telephone(Random& random, size_t frames, double rate) {
    std::vector<double> x = Speech(random, frames, rate, {Speaker(random, 0.3, 1.2)});
    Butterworth4(Biquad::Kind::kHighPass, 300, rate, x);
    Butterworth4(Biquad::Kind::kLowPass, 3400, rate, x);
    for (double& v : x) {
        const long sample = std::clamp(std::lround(v * 32767), -32768L, 32767L);
        v = FromMuLaw(MuLaw(static_cast<int>(sample))) / 32767.0;
    }
    return x;
}

// Two speakers taking turns of 1-3 s, one on each channel, the other channel digitally silent,
// each turn faded out where it is cut.
void Dialogue(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const std::vector<Voice> voices[] = {{Speaker(random, 0.2, 0.5)}, {Speaker(random, 0.2, 0.5)}};
    size_t side = 0;
    for (double t = random.Between(0.1, 0.4); t < static_cast<double>(frames) / rate;) {
        const double length = random.Between(1, 3);
        std::vector<double> turn =
            Speech(random, static_cast<size_t>(length * rate), rate, voices[side]);
        Fade(0, 0.02, rate, turn);
        const size_t first = static_cast<size_t>(t * rate);
        for (size_t i = 0; i < turn.size() && first + i < frames; ++i)
            out[side][first + i] = turn[i];
        side = 1 - side;
        t += length + random.Between(0.1, 0.6);
    }
}

// Struck strings: partials stretched by the string's stiffness, f_k = k f sqrt(1 + B k^2), the
// higher dying sooner, a low note ringing longer than a high one, panned along the keyboard as
// a pair of microphones over it hears them; then the room, its tail falling 60 dB in 1.5-2.5 s.
void Piano(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    for (double t = random.Between(0.05, 0.3); t < seconds; t += random.Between(0.25, 1.4)) {
        const int notes = 1 + static_cast<int>(random.Uniform() * 3);
        for (int n = 0; n < notes; ++n) {
            const double key =
                std::floor(random.Between(20, 68));  // of 88, the A below middle C 37
            const double hz = 440 * std::pow(2.0, (key - 49) / 12);
            const double stiffness = random.Between(0.0002, 0.0008);
            const double decay = random.Between(0.8, 2.0) * std::pow(261.6 / hz, 0.4);
            const size_t first = static_cast<size_t>(t * rate);
            if (first >= frames) break;
            std::vector<double> note(
                std::min(frames - first, static_cast<size_t>(std::min(7.0, 5 * decay) * rate)),
                0.0);
            for (int k = 1; k <= 16; ++k) {
                const double f = k * hz * std::sqrt(1 + stiffness * k * k);
                if (f > 12000) break;
                Ring(f, random.Between(0.5, 1) / std::pow(k, 1.1), decay / (1 + 0.4 * (k - 1)),
                     random.Uniform(), rate, note);
            }
            Fade(0.002, 0.05, rate, note);
            const double level = random.Between(0.04, 0.12);
            const double pan = 0.15 + 0.7 * (key - 20) / 48;
            AddAt(note, first, level * (1 - pan), level * pan, out);
        }
    }
    const double t60 = random.Between(1.5, 2.5);
    const double wet = random.Between(0.3, 0.5);
    std::vector<double> both(frames);
    for (size_t i = 0; i < frames; ++i) both[i] = (out[0][i] + out[1][i]) / 2;
    for (int side = 0; side < 2; ++side) {
        const std::vector<double> tail = Tail(both, t60, side, rate);
        std::vector<double>& channel = out[static_cast<size_t>(side)];
        for (size_t i = 0; i < frames; ++i) channel[i] += wet * tail[i];
    }
}

// Sustained chords of three to five notes, a new one every 2-4 s, each note two oscillators a
// few cents apart, one to each side, rising and falling over a second or so into the next.
void Pad(Random& random, double rate, Channels& out) {
    constexpr size_t kTable = 4096;
    static const std::vector<double> wave = [] {
        std::vector<double> w(kTable);
        for (size_t i = 0; i < kTable; ++i) {
            for (int k = 1; k <= 6; ++k) {
                w[i] += std::sin(2 * kPi * k * static_cast<double>(i) / kTable) / k / 1.6;
            }
        }
        return w;
    }();
    constexpr int kChords[][5] = {{0, 4, 7, -1, -1}, {0, 3, 7, -1, -1}, {0, 4, 7, 11, -1},
                                  {0, 3, 7, 10, -1}, {0, 4, 7, 14, -1}, {0, 7, 12, 16, 19},
                                  {0, 3, 7, 10, 14}};
    constexpr int kDegrees[] = {0, 5, 7, 9, 2, 4};
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    const double key = random.Between(98, 165);
    for (double t = random.Between(0.05, 0.3); t < seconds;) {
        const double hold = random.Between(2, 4);
        const double attack = random.Between(0.3, 0.9), release = random.Between(0.6, 1.5);
        const int* chord = kChords[static_cast<size_t>(random.Uniform() * 7)];
        const double root =
            key * std::pow(2.0, kDegrees[static_cast<size_t>(random.Uniform() * 6)] / 12.0);
        const int notes = chord[3] < 0 ? 3 : chord[4] < 0 ? 4 : 5;
        const size_t first = static_cast<size_t>(t * rate);
        const size_t last = std::min(frames, static_cast<size_t>((t + hold + release) * rate));
        for (int n = 0; n < notes; ++n) {
            const double hz = root * std::pow(2.0, chord[n] / 12.0);
            const double cents = random.Between(3, 9);
            const double level = 0.2 / notes;
            for (size_t side = 0; side < 2; ++side) {
                const double step = hz * std::pow(2.0, (side == 0 ? cents : -cents) / 1200) / rate;
                double phase = random.Uniform();
                for (size_t i = first; i < last; ++i) {
                    const double u = static_cast<double>(i - first) / rate;
                    const double env = u < hold ? std::min(1.0, u / attack)
                                                : std::max(0.0, 1 - (u - hold) / release);
                    const double at = phase * kTable;
                    const size_t k = static_cast<size_t>(at);
                    const double v = wave[k] + (at - static_cast<double>(k)) *
                                                   (wave[(k + 1) % kTable] - wave[k]);
                    out[side][i] += 0.8 * level * env * v;
                    out[1 - side][i] += 0.35 * level * env * v;
                    phase += step;
                    if (phase >= 1) phase -= 1;
                }
            }
        }
        t += hold;
    }
}

// A kit on a beat of sixteenths: a kick (a sine falling from 155 to 45 Hz), a snare (band
// noise over a tone), closed hi-hats and now and then an open one, with more kicks, ghost
// notes and a fill every fourth bar here and there.
void Drums(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const double sixteenth = 60 / random.Between(85, 135) / 4;
    const double kickDecay = random.Between(0.1, 0.2);
    auto kick = [&](double velocity) {
        std::vector<double> x(static_cast<size_t>(0.4 * rate));
        double phase = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double u = static_cast<double>(i) / rate;
            phase += (45 + 110 * std::exp(-u / 0.035)) / rate;
            x[i] = 0.45 * velocity * std::sin(2 * kPi * phase) * std::exp(-u / kickDecay);
        }
        Fade(0.001, 0.02, rate, x);
        return x;
    };
    auto snare = [&](double velocity) {
        std::vector<double> x = Noise(random, static_cast<size_t>(0.35 * rate),
                                      Biquad::Kind::kBandPass, 3500, 0.7, rate);
        for (size_t i = 0; i < x.size(); ++i) {
            const double u = static_cast<double>(i) / rate;
            x[i] = 0.3 * velocity *
                   (0.6 * x[i] * std::exp(-u / 0.08) +
                    0.4 * std::sin(2 * kPi * 185 * u) * std::exp(-u / 0.04));
        }
        Fade(0.0005, 0.02, rate, x);
        return x;
    };
    auto hat = [&](double velocity, bool open) {
        std::vector<double> x(static_cast<size_t>((open ? 0.6 : 0.08) * rate));
        for (double& v : x) v = random.Normal();
        Butterworth4(Biquad::Kind::kHighPass, 7000, rate, x);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] *=
                0.12 * velocity * std::exp(-static_cast<double>(i) / rate / (open ? 0.18 : 0.025));
        }
        Fade(0.0005, 0.01, rate, x);
        return x;
    };
    for (size_t s = 0;; ++s) {
        const double t = 0.1 + static_cast<double>(s) * sixteenth;
        const size_t first = static_cast<size_t>(t * rate);
        if (first >= frames) break;
        const size_t step = s % 16;
        const bool fill = (s / 16) % 4 == 3 && step >= 12;
        const double velocity = random.Between(0.7, 1);
        if (step == 0 || step == 8 || (step % 2 == 0 && random.Uniform() < 0.15)) {
            AddAt(kick(velocity), first, 0.7, 0.7, out);
        }
        if (step == 4 || step == 12 || (fill && random.Uniform() < 0.7)) {
            AddAt(snare(velocity), first, 0.75, 0.6, out);
        } else if (random.Uniform() < 0.06) {
            AddAt(snare(0.25 * velocity), first, 0.75, 0.6, out);
        }
        if (!fill && (step % 2 == 0 ? random.Uniform() < 0.95 : random.Uniform() < 0.25)) {
            AddAt(hat(velocity, step == 14 && random.Uniform() < 0.3), first, 0.45, 0.85, out);
        }
    }
}

// Bells (the partials of a struck bell out of harmonic order, after Risset, the higher dying
// sooner) and sweeps of 50-300 ms, linear or logarithmic in frequency, each placed in the stereo.
void Chimes(Random& random, double rate, Channels& out) {
    constexpr double kRatio[] = {0.56, 0.92, 1.19, 1.71, 2, 2.74, 3, 3.76, 4.07};
    constexpr double kLoud[] = {1, 0.67, 1, 1.8, 2.67, 1.67, 1.46, 1.33, 1.33};
    constexpr double kLong[] = {1, 0.9, 0.65, 0.55, 0.325, 0.35, 0.25, 0.2, 0.15};
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    for (double t = random.Between(0.05, 0.3); t < seconds; t += random.Between(0.2, 1.2)) {
        const double pan = random.Uniform();
        const size_t first = static_cast<size_t>(t * rate);
        std::vector<double> x;
        if (random.Uniform() < 0.5) {
            const double hz = random.Between(250, 1400);
            const double ring = random.Between(1.5, 4);
            const double level = random.Between(0.02, 0.05);
            x.assign(std::min(frames - first, static_cast<size_t>(ring * rate)), 0.0);
            for (size_t k = 0; k < 9; ++k) {
                Ring(hz * kRatio[k], level * kLoud[k], ring * kLong[k] / 6.9, random.Uniform(),
                     rate, x);
            }
            Fade(0.001, 0.01, rate, x);
        } else {
            const double length = random.Between(0.05, 0.3);
            const double from = std::exp(random.Between(std::log(150.0), std::log(8000.0)));
            const double to = std::exp(random.Between(std::log(150.0), std::log(8000.0)));
            const bool logarithmic = random.Uniform() < 0.5;
            const double level = random.Between(0.15, 0.35);
            x.resize(static_cast<size_t>(length * rate));
            double phase = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                const double u = static_cast<double>(i) / rate / length;
                phase +=
                    (logarithmic ? from * std::pow(to / from, u) : from + (to - from) * u) / rate;
                phase -= std::floor(phase);
                x[i] =
                    level * std::sin(2 * kPi * phase) * Envelope(u * length, length, 0.003, 0.003);
            }
        }
        AddAt(x, first, 1 - pan, pan, out);
    }
}

// A band spread across the stereo, so that the channels carry different music: a lead line
// hard left, a line of its own hard right, a bass left of centre and chords right of it, each
// walking its own way through the scale and resting now and then.
void Panned(Random& random, double rate, Channels& out) {
    struct Line {
        double beats, octave, left, right, rests, level;
        int notes;
    };
    constexpr Line kLines[] = {{0.5, 2, 1, 0, 0.2, 0.09, 1},
                               {1, 1, 0, 1, 0.25, 0.1, 1},
                               {2, 0.5, 0.8, 0.35, 0.1, 0.14, 1},
                               {2, 1, 0.3, 0.8, 0.2, 0.05, 3}};
    constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    const double seconds = static_cast<double>(out[0].size()) / rate;
    const double beat = 60 / random.Between(90, 140);
    const double root = random.Between(110, 196);
    for (const Line& line : kLines) {
        int degree = static_cast<int>(random.Uniform() * 8);
        for (double t = random.Between(0.05, 0.2); t < seconds; t += line.beats * beat) {
            if (random.Uniform() < line.rests) continue;
            const double decay = random.Between(0.15, 0.4) * line.beats;
            for (int n = 0; n < line.notes; ++n) {
                degree = std::clamp(degree + static_cast<int>(random.Uniform() * 5) - 2, 0, 9);
                const double hz = root * std::pow(2.0, kScale[degree] / 12.0) * line.octave;
                AddAt(Pluck(hz, decay, line.level, rate), static_cast<size_t>(t * rate), line.left,
                      line.right, out);
            }
        }
    }
}

// What a test generator plays, over and over from a place of the seed's: a 1 kHz reference,
// the same on each channel alone, a step of tones, a multitone of the third-octave centres, a
// logarithmic sweep over the audio band and bursts of pink noise, with silence between.
void Lab(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    auto tone = [&](double t, double length, double hz, double amplitude, double left,
                    double right) {
        const size_t first = static_cast<size_t>(t * rate);
        for (size_t i = 0; i < static_cast<size_t>(length * rate) && first + i < frames; ++i) {
            const double u = static_cast<double>(i) / rate;
            double cycles = hz * u;
            cycles -= std::floor(cycles);
            const double v =
                amplitude * std::sin(2 * kPi * cycles) * Envelope(u, length, 0.005, 0.005);
            out[0][first + i] += left * v;
            out[1][first + i] += right * v;
        }
    };
    const double dB = std::pow(10.0, random.Between(-4, 2) / 20);  // the generator's level
    double t = random.Between(0.05, 0.3);
    for (int item = static_cast<int>(random.Uniform() * 6); t < seconds; ++item) {
        double length = 0;
        switch (item % 6) {
            case 0:
                length = 1;
                tone(t, length, 1000, 0.141 * dB, 1, 1);
                break;
            case 1:
                length = 1;
                tone(t, 0.5, 1000, 0.141 * dB, 1, 0);
                tone(t + 0.5, 0.5, 1000, 0.141 * dB, 0, 1);
                break;
            case 2: {
                const double step = random.Between(0.3, 0.5);
                int n = 0;
                for (double hz : {100, 250, 500, 1000, 2000, 4000, 8000, 12500}) {
                    tone(t + step * n++, step, hz, 0.2 * dB, 1, 1);
                }
                length = step * n;
                break;
            }
            case 3: {
                length = random.Between(1, 2);
                for (int band = 15; band <= 42; ++band) {
                    const double hz = std::pow(10.0, band / 10.0);
                    const double phase = random.Uniform();
                    const size_t first = static_cast<size_t>(t * rate);
                    for (size_t i = 0; i < static_cast<size_t>(length * rate) && first + i < frames;
                         ++i) {
                        const double u = static_cast<double>(i) / rate;
                        double cycles = hz * u + phase;
                        cycles -= std::floor(cycles);
                        const double v = 0.027 * dB * std::sin(2 * kPi * cycles) *
                                         Envelope(u, length, 0.005, 0.005);
                        out[0][first + i] += v;
                        out[1][first + i] += v;
                    }
                }
                break;
            }
            case 4: {
                length = random.Between(2, 5);
                const double ratio = std::log(20000.0 / 20);
                const size_t first = static_cast<size_t>(t * rate);
                for (size_t i = 0; i < static_cast<size_t>(length * rate) && first + i < frames;
                     ++i) {
                    const double u = static_cast<double>(i) / rate;
                    double cycles = 20 * length / ratio * (std::exp(u / length * ratio) - 1);
                    cycles -= std::floor(cycles);
                    const double v =
                        0.25 * dB * std::sin(2 * kPi * cycles) * Envelope(u, length, 0.005, 0.005);
                    out[0][first + i] += v;
                    out[1][first + i] += v;
                }
                break;
            }
            case 5: {
                const int bursts = 3 + static_cast<int>(random.Uniform() * 2);
                for (int b = 0; b < bursts; ++b) {
                    const double on = random.Between(0.25, 0.5);
                    const size_t first = static_cast<size_t>((t + length) * rate);
                    for (std::vector<double>& channel : out) {
                        PinkFilter pink;
                        for (size_t i = 0; i < static_cast<size_t>(on * rate) && first + i < frames;
                             ++i) {
                            const double u = static_cast<double>(i) / rate;
                            channel[first + i] += 0.15 * dB * pink.Step(random.Normal() * 0.25) *
                                                  Envelope(u, on, 0.005, 0.005);
                        }
                    }
                    length += on + random.Between(0.25, 0.5);
                }
                break;
            }
        }
        t += length + random.Between(0.2, 0.5);
    }
}

// Chords held on an organ, 0.8-2.5 s each, speaking and stopping within 20-60 ms and tied into
// the next by a few tens of ms, over a pedal note, and now and then a breath of digital silence.
// Each side plays its own registration, so that the channels' timbres differ while their notes
// agree; a tremulant sways the pitch a few cents and the level a few per cent, each side's level
// at its own phase, as the wind of a real instrument does.
void Organ(Random& random, double rate, Channels& out) {
    // The harmonics' weights of a few stops drawn together: flutes of 8', 4' and 2', a principal
    // chorus, principals with a mixture, a stopped flute whose odd harmonics lead, and a reed.
    constexpr size_t kHarmonics = 8;
    constexpr double kStops[][kHarmonics] = {{1, 0.35, 0.1, 0.25, 0.03, 0.05, 0, 0.08},
                                             {1, 0.5, 0.33, 0.25, 0.2, 0.17, 0.14, 0.12},
                                             {0.6, 0.8, 0.4, 0.5, 0.15, 0.3, 0.05, 0.25},
                                             {1, 0.05, 0.4, 0.03, 0.25, 0.02, 0.15, 0.02},
                                             {1, 0.7, 0.6, 0.5, 0.45, 0.4, 0.35, 0.3}};
    constexpr double kPedal[kHarmonics] = {1, 0.4, 0.1, 0.12, 0, 0.03, 0, 0};
    constexpr int kChords[][4] = {{0, 4, 7, -1}, {0, 3, 7, -1}, {0, 4, 7, 12}, {0, 3, 7, 10},
                                  {0, 4, 7, 10}, {0, 5, 7, -1}, {-5, 0, 4, 7}, {-8, -5, 0, 3}};
    constexpr int kDegrees[] = {0, 5, 7, 9, 2, 4, 0, 7};
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    // No harmonic the rate cannot carry, so that a low rate does not fold them back.
    const double highest = std::min(12000.0, 0.45 * rate);
    const size_t left = static_cast<size_t>(random.Uniform() * 5);
    const size_t right = (left + 1 + static_cast<size_t>(random.Uniform() * 4)) % 5;
    const double* const manual[2] = {kStops[left], kStops[right]};
    const double* const pedal[2] = {kPedal, kPedal};
    const double pedalSide[2] = {random.Between(0.8, 1), random.Between(0.4, 0.7)};
    const double key = random.Between(130, 200);
    const double vibratoHz = random.Between(4, 6.5), vibrato = random.Between(0.001, 0.004);
    const double tremoloHz = random.Between(3, 6), tremolo = random.Between(0.02, 0.08);
    const double tremoloPhase[2] = {random.Uniform(), random.Uniform()};
    std::vector<double> time, envelope[2];
    // Adds a note of `hz` from frame `first` for as long as `time` runs, its phase taken on the
    // time the tremulant warps, which keeps all its harmonics in tune as the pitch sways; the
    // harmonics come of the fundamental's phasor raised to their powers, which keeps it cheap.
    auto play = [&](double hz, const double* const weights[2], const double side[2], size_t first) {
        const double phase = random.Uniform();
        for (size_t i = 0; i < time.size(); ++i) {
            double cycles = hz * time[i] + phase;
            cycles -= std::floor(cycles);
            const double re = std::cos(2 * kPi * cycles), im = std::sin(2 * kPi * cycles);
            double hre = re, him = im, sum[2] = {0, 0};
            for (size_t k = 0; k < kHarmonics && static_cast<double>(k + 1) * hz < highest; ++k) {
                sum[0] += weights[0][k] * him;
                sum[1] += weights[1][k] * him;
                const double next = hre * re - him * im;
                him = hre * im + him * re;
                hre = next;
            }
            for (size_t c = 0; c < 2; ++c) out[c][first + i] += side[c] * envelope[c][i] * sum[c];
        }
    };
    for (double t = random.Between(0.05, 0.3); t < seconds;) {
        const double length = random.Between(0.8, 2.5);
        const double attack = random.Between(0.02, 0.06), release = random.Between(0.02, 0.06);
        const size_t first = static_cast<size_t>(t * rate);
        if (first >= frames) break;
        const size_t count = std::min(frames - first, static_cast<size_t>(length * rate));
        time.resize(count);
        for (size_t c = 0; c < 2; ++c) envelope[c].resize(count);
        for (size_t i = 0; i < count; ++i) {
            const double at = static_cast<double>(first + i) / rate;
            time[i] =
                at + vibrato / (2 * kPi * vibratoHz) * (1 - std::cos(2 * kPi * vibratoHz * at));
            const double shape = Envelope(static_cast<double>(i) / rate, length, attack, release);
            for (size_t c = 0; c < 2; ++c) {
                envelope[c][i] =
                    shape * (1 + tremolo * std::sin(2 * kPi * (tremoloHz * at + tremoloPhase[c])));
            }
        }
        const int* chord = kChords[static_cast<size_t>(random.Uniform() * 8)];
        const double root =
            key * std::pow(2.0, kDegrees[static_cast<size_t>(random.Uniform() * 8)] / 12.0);
        const int notes = chord[3] < 0 ? 3 : 4;
        for (int n = 0; n < notes; ++n) {
            const double level = 0.1 / notes;
            const double side[2] = {level * random.Between(0.8, 1), level * random.Between(0.8, 1)};
            play(root * std::pow(2.0, chord[n] / 12.0), manual, side, first);
        }
        const double bass[2] = {0.06 * pedalSide[0], 0.06 * pedalSide[1]};
        play(root / (root > 1.3 * key ? 4 : 2), pedal, bass, first);
        // Mostly tied into the next chord; now and then a breath between.
        t += length + (random.Uniform() < 0.2 ? random.Between(0.1, 0.4)
                                              : -release * random.Between(0.3, 1));
    }
}

// Phase delay, in samples, of a filter's response `h` at `w` radians a sample.
double PhaseDelay(std::complex<double> h, double w) {
    return -std::arg(h) / w;
}

// A plucked string by Karplus and Strong's loop: a delay of one period read at a fraction by four
// points of Lagrange, a one-zero loss that takes the highs sooner than the fundamental, scaled so
// that the fundamental falls 60 dB in `t60`, and a first-order all-pass that lets the higher
// partials round the loop a little sooner, as a stiff string's run sharp. The loop's length
// follows the pitch, so that a hammer-on or a slide bends the ringing string rather than starting
// a new one.
struct StringNote {
    double hz = 110;
    double t60 = 4;
    double loss = 0.35;        // the loss's weight on the sample before: more is darker
    double stiffness = -0.08;  // the all-pass's coefficient
    double toHz = 0, changeAt = 0, glide = 0;  // a later pitch, when and over how long
    double vibrato = 0;                        // a finger's sway, as a fraction of the pitch
    std::vector<double> pluck;                 // fed into the loop from the start
    std::vector<double> hammer;                // fed in at changeAt, a hammer-on's fret striking
};

std::vector<double> Sound(const StringNote& note, size_t frames, double rate) {
    // What the loss and the all-pass add to the loop's length at a pitch, for the delay to leave
    // out, so that the note sounds in tune.
    auto filters = [&](double hz) {
        const double w = 2 * kPi * hz / rate;
        const std::complex<double> z1 = std::polar(1.0, -w);
        return PhaseDelay((1 - note.loss) + note.loss * z1, w) +
               PhaseDelay((note.stiffness + z1) / (1.0 + note.stiffness * z1), w);
    };
    const double w = 2 * kPi * note.hz / rate;
    const double lossGain = std::abs((1 - note.loss) + note.loss * std::polar(1.0, -w));
    const double gain =
        std::min(0.99995, std::pow(10.0, -3 / (note.hz * note.t60)) / std::max(lossGain, 0.5));
    const double lowest = note.toHz > 0 ? std::min(note.hz, note.toHz) : note.hz;
    size_t size = 16;
    while (static_cast<double>(size) < 1.05 * rate / lowest + 8) size *= 2;
    const size_t mask = size - 1;
    std::vector<double> line(size, 0.0), y(frames, 0.0);
    const double from = filters(note.hz), to = note.toHz > 0 ? filters(note.toHz) : from;
    const size_t change = static_cast<size_t>(note.changeAt * rate);
    const double glide = std::max(1.0, note.glide * rate);
    double last = 0, apIn = 0, apOut = 0;
    for (size_t i = 0; i < frames; ++i) {
        double u = 0;  // how far into the change of pitch
        if (note.toHz > 0 && i >= change) {
            u = std::min(1.0, static_cast<double>(i - change) / glide);
        }
        double hz = note.hz * std::pow(note.toHz > 0 ? note.toHz / note.hz : 1, u);
        const double at = static_cast<double>(i) / rate;
        if (note.vibrato > 0 && at > 0.25) {
            hz *=
                1 + note.vibrato * std::min(1.0, (at - 0.25) / 0.3) * std::sin(2 * kPi * 5.5 * at);
        }
        const double delay = std::max(3.0, rate / hz - (from + (to - from) * u));
        const double back = static_cast<double>(i) + static_cast<double>(size) - delay;
        const size_t k = static_cast<size_t>(back);
        const double d = back - static_cast<double>(k);
        const double xm = line[(k - 1) & mask], x0 = line[k & mask], x1 = line[(k + 1) & mask],
                     x2 = line[(k + 2) & mask];
        const double v = -d * (d - 1) * (d - 2) / 6 * xm + (d + 1) * (d - 1) * (d - 2) / 2 * x0 -
                         (d + 1) * d * (d - 2) / 2 * x1 + (d + 1) * d * (d - 1) / 6 * x2;
        const double lossy = gain * ((1 - note.loss) * v + note.loss * last);
        last = v;
        const double stiff = note.stiffness * lossy + apIn - note.stiffness * apOut;
        apIn = lossy, apOut = stiff;
        double in = i < note.pluck.size() ? note.pluck[i] : 0;
        if (!note.hammer.empty() && i >= change && i - change < note.hammer.size()) {
            in += note.hammer[i - change];
        }
        line[i & mask] = stiff + in;
        y[i] = v;
    }
    return y;
}

// A pick's strike of one period: noise, darker the softer it is, and without the harmonics that
// have a node where the pick meets the string, as a pluck a fifth of the way along has none of
// the fifth's.
std::vector<double> Strike(Random& random, double hz, double velocity, double brightness,
                           double rate) {
    const size_t period = std::max<size_t>(2, static_cast<size_t>(rate / hz));
    std::vector<double> x(period + 64, 0.0);
    double low = 0;
    for (size_t i = 0; i < period; ++i) {
        low += brightness * (random.Between(-1, 1) - low);
        x[i] = low;
    }
    const size_t node = std::max<size_t>(
        1, static_cast<size_t>(random.Between(0.08, 0.25) * static_cast<double>(period)));
    for (size_t i = period; i-- > node;) x[i] -= x[i - node];
    double mean = 0;
    for (size_t i = 0; i < period; ++i) mean += x[i];
    mean /= static_cast<double>(period);
    for (size_t i = 0; i < period; ++i) x[i] = velocity * (x[i] - mean);
    // None of the highs the rate cannot carry.
    Butterworth4(Biquad::Kind::kLowPass, std::min(6000.0, 0.25 * rate), rate, x);
    return x;
}

// An acoustic guitar in standard tuning before two microphones: strummed chords, the strings
// struck a few ms apart downwards and upwards, melody lines of single notes with hammer-ons,
// slides and a finger's vibrato now and then, and riffs of palm-muted notes on the low strings
// that die at once. A string rings until it is struck again or a hand stops it; before the pauses
// of 0.2-1 s the hand stops them all, and some pauses are edited out to digital silence where
// the others keep the room's quiet tone. Each microphone hears the body's resonances in its own
// mix: the one before the sound hole the air's low mode most, the one by the neck the top's
// higher modes and the thin strings more, duller, quieter and a fraction of a ms to a few ms
// later; each hears the floor's reflection at its own distance and the room's short tail from
// its own side, so that the channels agree in their notes and timing but not in their waves.
void Guitar(Random& random, double rate, Channels& out) {
    constexpr int kOpen[6] = {40, 45, 50, 55, 59, 64};  // the strings' notes, E2 to E4
    // Open chords by the fret of each string, low to high, -1 for one not played: E, A, D, G, C,
    // Em, Am, Dm, E7 and a barred F.
    constexpr int kShapes[][6] = {{0, 2, 2, 1, 0, 0},  {-1, 0, 2, 2, 2, 0},  {-1, -1, 0, 2, 3, 2},
                                  {3, 2, 0, 0, 0, 3},  {-1, 3, 2, 0, 1, 0},  {0, 2, 2, 0, 0, 0},
                                  {-1, 0, 2, 2, 1, 0}, {-1, -1, 0, 2, 3, 1}, {0, 2, 0, 1, 0, 0},
                                  {1, 3, 3, 2, 1, 1}};
    // Keys by their chords and the pentatonic scale a melody in them keeps to.
    struct Key {
        int chords[4];
        int root;
        bool minor;
    };
    constexpr Key kKeys[] = {{{3, 4, 2, 5}, 55, false}, {{6, 7, 8, 4}, 57, true},
                             {{0, 1, 2, 1}, 52, false}, {{4, 6, 7, 3}, 48, false},
                             {{5, 4, 2, 3}, 52, true},  {{9, 4, 3, 6}, 53, false}};
    constexpr int kMinor[] = {0, 3, 5, 7, 10}, kMajor[] = {0, 2, 4, 7, 9};
    // Which eighths of a bar a strum plays, the even ones down and the odd up.
    constexpr bool kStrums[][8] = {{1, 0, 1, 1, 0, 1, 1, 1},
                                   {1, 0, 1, 0, 1, 0, 1, 0},
                                   {1, 1, 1, 1, 1, 1, 1, 1},
                                   {1, 0, 0, 1, 1, 0, 1, 1},
                                   {1, 0, 1, 1, 1, 0, 1, 0}};
    struct Note {
        size_t string;
        double start, velocity;
        bool muted;
        StringNote sound;
    };
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    const double tuning = std::pow(2.0, random.Between(-12, 12) / 1200);
    double detune[6], t60[6], stiffness[6];
    for (size_t s = 0; s < 6; ++s) {
        detune[s] = std::pow(2.0, random.Between(-3, 3) / 1200);
        // The wound strings ring longest; the thin ones lose their energy to the body sooner.
        t60[s] = (6 - 0.6 * static_cast<double>(s)) * random.Between(0.75, 1.25);
        stiffness[s] = -random.Between(0.03, 0.12);
    }
    auto pitch = [&](size_t s, int fret) {
        return 440 * tuning * detune[s] * std::pow(2.0, (kOpen[s] + fret - 69) / 12.0);
    };
    std::vector<Note> notes;
    std::vector<double> stops[6];  // when a hand stops a string
    auto pluck = [&](size_t s, int fret, double t, double velocity, bool muted) -> Note& {
        Note note{s, t, velocity, muted, {}};
        StringNote& n = note.sound;
        n.hz = pitch(s, fret);
        n.t60 = muted ? random.Between(0.08, 0.25)
                      : t60[s] * std::pow(0.97, fret) * random.Between(0.9, 1.1);
        n.loss = muted ? 0.5 : random.Between(0.25, 0.45);
        n.stiffness = stiffness[s];
        n.pluck = Strike(random, n.hz, velocity,
                         muted ? 0.12 : std::min(0.95, 0.25 + 0.6 * velocity), rate);
        notes.push_back(std::move(note));
        return notes.back();
    };
    const Key& key = kKeys[static_cast<size_t>(random.Uniform() * 6)];
    const double eighth = 30 / random.Between(72, 128);
    size_t chord = 0;
    int degree = static_cast<int>(random.Uniform() * 5) + 5;  // in the scale, from its root down
    std::vector<std::pair<double, double>> silences;
    double t = random.Between(0.05, 0.3);
    while (t < seconds) {
        const double kind = random.Uniform();
        if (kind < 0.4) {
            // Strummed bars, a chord each.
            const bool* strum = kStrums[static_cast<size_t>(random.Uniform() * 5)];
            const int bars = 1 + static_cast<int>(random.Uniform() * 2);
            for (int bar = 0; bar < bars; ++bar) {
                const int* shape = kShapes[key.chords[chord++ % 4]];
                for (size_t s = 0; s < 6; ++s) {
                    if (shape[s] < 0) stops[s].push_back(t);
                }
                for (int e = 0; e < 8; ++e, t += eighth) {
                    if (!strum[e] || random.Uniform() < 0.08) continue;
                    const bool down = e % 2 == 0;
                    const double velocity =
                        (down ? random.Between(0.7, 1) : random.Between(0.4, 0.7)) *
                        (e == 0 ? 1.1 : 1);
                    const double spacing =
                        down ? random.Between(0.006, 0.012) : random.Between(0.004, 0.008);
                    // An up strum mostly catches the thin strings only.
                    const size_t lowest = down ? 0 : 2 + static_cast<size_t>(random.Uniform() * 2);
                    double at = t + random.Between(-0.004, 0.004);
                    for (size_t i = 0; i < 6; ++i) {
                        const size_t s = down ? i : 5 - i;
                        if (shape[s] < 0 || s < lowest) continue;
                        pluck(s, shape[s], at, velocity * random.Between(0.8, 1), false);
                        at += spacing;
                    }
                }
            }
        } else if (kind < 0.75) {
            // A melody of single notes.
            const int* scale = key.minor ? kMinor : kMajor;
            const int position =
                std::array<int, 4>{0, 2, 5, 7}[static_cast<size_t>(random.Uniform() * 4)];
            const int count = 4 + static_cast<int>(random.Uniform() * 9);
            size_t previous = 0;  // the last note's index and one, or none
            for (int n = 0; n < count && t < seconds; ++n) {
                degree = std::clamp(degree + static_cast<int>(random.Uniform() * 5) - 2, 0, 14);
                const int midi = key.root + 12 * (degree / 5) + scale[degree % 5] - 5;
                size_t best = 6;
                for (size_t s = 0; s < 6; ++s) {
                    const int fret = midi - kOpen[s];
                    if (fret < 0 || fret > 15) continue;
                    if (best == 6 || std::abs(fret - position - 2) <
                                         std::abs(midi - kOpen[best] - position - 2)) {
                        best = s;
                    }
                }
                if (best == 6) continue;
                const int fret = midi - kOpen[best];
                const double length =
                    eighth *
                    std::array<int, 6>{1, 1, 2, 2, 3, 4}[static_cast<size_t>(random.Uniform() * 6)];
                Note* last = previous > 0 ? &notes[previous - 1] : nullptr;
                const double step = last ? std::log2(pitch(best, fret) / last->sound.hz) * 12 : 0;
                if (last && !last->muted && last->sound.toHz == 0 && last->sound.vibrato == 0 &&
                    last->string == best && std::fabs(step) >= 0.5 && std::fabs(step) < 5.5 &&
                    t < last->start + last->sound.t60 && random.Uniform() < 0.35) {
                    // The same string again, a few frets away: hammered or slid to, not plucked.
                    StringNote& s = last->sound;
                    s.toHz = pitch(best, fret);
                    s.changeAt = t - last->start;
                    if (step > 0 && step < 2.5 && random.Uniform() < 0.7) {
                        s.glide = 0.003;
                        s.hammer = Strike(random, s.toHz, 0.3 * last->velocity, 0.3, rate);
                    } else {
                        s.glide = random.Between(0.04, 0.12);
                    }
                } else {
                    if (last && random.Uniform() < 0.4) stops[last->string].push_back(t);
                    const bool muted = best < 3 && random.Uniform() < 0.2;
                    Note& note = pluck(best, fret, t + random.Between(-0.005, 0.005),
                                       random.Between(0.5, 0.9), muted);
                    if (!muted && length >= 3 * eighth && random.Uniform() < 0.4) {
                        note.sound.vibrato = random.Between(0.002, 0.005);
                    }
                    previous = notes.size();
                }
                t += length;
            }
        } else {
            // A riff of palm-muted fifths on the low strings, opening out now and then.
            const int bars = 1 + static_cast<int>(random.Uniform() * 2);
            for (int bar = 0; bar < bars; ++bar) {
                const size_t s = random.Uniform() < 0.6 ? 0 : 1;
                const int fret =
                    std::array<int, 4>{0, 3, 5, 7}[static_cast<size_t>(random.Uniform() * 4)];
                for (int e = 0; e < 8; ++e, t += eighth) {
                    if (random.Uniform() < 0.15) continue;
                    const bool open = e == 0 && random.Uniform() < 0.4;
                    const double velocity = random.Between(0.6, 0.9) * (open ? 1.1 : 1);
                    double at = t + random.Between(-0.003, 0.003);
                    for (size_t i = 0; i < (open ? 3u : 2u); ++i, at += 0.003) {
                        pluck(s + i, fret + (i == 0 ? 0 : 2), at, velocity, !open);
                    }
                }
            }
        }
        if (random.Uniform() < 0.35) {
            // A pause, every string stopped by the hand.
            for (std::vector<double>& stop : stops) stop.push_back(t);
            const double pause = random.Between(0.2, 1);
            if (random.Uniform() < 0.5) silences.emplace_back(t + 0.05, t + pause);
            t += pause;
        }
    }
    // Each note ringing until its string is struck again or stopped, or it has fallen away.
    for (size_t n = 0; n < notes.size(); ++n) {
        const Note& note = notes[n];
        const size_t first = static_cast<size_t>(std::max(0.0, note.start) * rate);
        if (first >= frames) continue;
        double end = note.start + std::min(8.0, 1.2 * note.sound.t60);
        double fade = 0.01;
        for (size_t m = n + 1; m < notes.size(); ++m) {
            if (notes[m].string == note.string && notes[m].start > note.start) {
                if (notes[m].start < end) end = notes[m].start + 0.002, fade = 0.004;
                break;
            }
        }
        for (double stop : stops[note.string]) {
            if (stop > note.start && stop + 0.03 < end) end = stop + 0.03, fade = 0.03;
        }
        const size_t count =
            std::min(frames - first, static_cast<size_t>((end - note.start) * rate));
        if (count == 0) continue;
        std::vector<double> x = Sound(note.sound, count, rate);
        Fade(0, fade, rate, x);
        // The microphone by the sound hole nearer the low strings, the one by the neck the high.
        const double along = static_cast<double>(note.string) / 5;
        AddAt(x, first, 1 - 0.3 * along, 0.6 + 0.4 * along, out);
    }
    // The body: the air's mode, the top's and a higher one, each microphone its own mix of them.
    const double modes[3] = {random.Between(95, 115), random.Between(190, 230),
                             random.Between(380, 470)};
    const double mix[2][3] = {
        {random.Between(0.8, 1.2), random.Between(0.5, 0.8), 0.3},
        {random.Between(0.2, 0.4), random.Between(0.5, 0.8), random.Between(0.5, 0.8)}};
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<double> dry = out[c];
        for (size_t m = 0; m < 3; ++m) {
            std::vector<double> mode = dry;
            Biquad(Biquad::Kind::kBandPass, modes[m], 10 - 2.5 * static_cast<double>(m), rate)
                .Run(mode);
            for (size_t i = 0; i < frames; ++i) out[c][i] += mix[c][m] * mode[i];
        }
    }
    // The floor's reflection, nearer the one microphone than the other, and a small room's tail.
    const double t60Room = random.Between(0.4, 0.8), wet = random.Between(0.15, 0.3);
    std::vector<double> both(frames);
    for (size_t i = 0; i < frames; ++i) both[i] = (out[0][i] + out[1][i]) / 2;
    for (size_t c = 0; c < 2; ++c) {
        const size_t bounce = static_cast<size_t>(random.Between(0.0015, 0.0045) * rate);
        const double floor = random.Between(0.3, 0.5);
        for (size_t i = frames; i-- > bounce;) out[c][i] += floor * out[c][i - bounce];
        const std::vector<double> tail = Tail(both, t60Room, static_cast<int>(c), rate);
        for (size_t i = 0; i < frames; ++i) out[c][i] += wet * tail[i];
    }
    // The second microphone's colour, distance and level.
    Biquad(Biquad::Kind::kLowPass, std::min(random.Between(3500, 6500), 0.3 * rate), 0.6, rate)
        .Run(out[1]);
    const double lag = random.Between(0.0004, 0.003) * rate;
    const size_t whole = static_cast<size_t>(lag);
    const double part = lag - static_cast<double>(whole);
    const double level = random.Between(0.6, 0.85);
    for (size_t i = frames; i-- > 0;) {
        const double a = i >= whole ? out[1][i - whole] : 0;
        const double b = i >= whole + 1 ? out[1][i - whole - 1] : 0;
        out[1][i] = level * ((1 - part) * a + part * b);
    }
    for (std::vector<double>& channel : out) {
        Butterworth4(Biquad::Kind::kLowPass, std::min(10000.0, 0.35 * rate), rate, channel);
    }
    // The room, some 40-50 dB under the playing, partly the same at both microphones.
    const double playing = std::sqrt((MeanSquare(out[0], true) + MeanSquare(out[1], true)) / 2);
    const double room = playing * std::pow(10.0, -random.Between(40, 50) / 20);
    std::vector<double> common(frames);
    PinkFilter pink;
    for (double& v : common) v = pink.Step(random.Normal());
    for (std::vector<double>& channel : out) {
        PinkFilter own;
        std::vector<double> tone(frames);
        for (size_t i = 0; i < frames; ++i)
            tone[i] = 0.6 * common[i] + 0.8 * own.Step(random.Normal());
        Butterworth4(Biquad::Kind::kHighPass, 40, rate, tone);
        Butterworth4(Biquad::Kind::kLowPass, std::min(4000.0, 0.35 * rate), rate, tone);
        const double gain = room / std::max(1e-12, std::sqrt(MeanSquare(tone, false)));
        for (size_t i = 0; i < frames; ++i) channel[i] += gain * tone[i];
    }
    // The edited pauses, ramped out and in over 10 ms.
    for (const auto& [from, to] : silences) {
        const double a = from * rate, b = to * rate, ramp = 0.01 * rate;
        for (size_t i = static_cast<size_t>(a); i < frames && static_cast<double>(i) < b; ++i) {
            const double at = static_cast<double>(i);
            const double g =
                std::clamp(std::max((a + ramp - at) / ramp, (at - (b - ramp)) / ramp), 0.0, 1.0);
            for (std::vector<double>& channel : out) channel[i] *= g;
        }
    }
}

// A resonant low-pass in the trapezoidal state-variable form, which stays well behaved while its
// cutoff moves from one sample to the next, as a synthesiser's filter sweeps.
class SweptLowPass {
  public:
    double Step(double x, double hz, double q, double rate) {
        const double g = std::tan(kPi * std::min(hz, 0.45 * rate) / rate);
        const double a1 = 1 / (1 + g * (g + 1 / q));
        const double a2 = g * a1, a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return v2;
    }

  private:
    double ic1_ = 0, ic2_ = 0;
};

// The peak of every channel together.
double Peak(const Channels& x) {
    double peak = 0;
    for (const std::vector<double>& channel : x) {
        for (double v : channel) peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

// Dance music on a four-on-the-floor beat at 120-128 BPM, in a minor key: a kick on every beat
// (a sine swept down to a body of 50-60 Hz, a click on top), a bass line of 40-120 Hz, saw or
// square, through a resonant low-pass that opens with each note and slowly over the bars, hi-hats
// on the off-beats and softer ticks between, and a pad of chords with a stab of them now and then,
// ducking under every kick as a side-chained compressor makes it pump. Between runs of the full
// groove the bass plays a few bars alone, and a breakdown of a bar or two leaves only the pad. The
// kick and the bass sit in the centre; the hats, the stabs and the pad's detuned voices are
// spread, so that the sides differ where a real mix's do. A limiter, as on a mastered track,
// rounds the loudest kicks and bass notes together.
void Electronic(Random& random, double rate, Channels& out) {
    enum Section { kFull, kBassAlone, kBreakdown };
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    const double beat = 60 / random.Between(120, 128);
    const double bar = 4 * beat, sixteenth = beat / 4;
    const double start = random.Between(0.02, 0.15);
    const size_t bars = static_cast<size_t>(std::max(1.0, std::ceil((seconds - start) / bar)));
    // Runs of the full groove with the bass alone and a breakdown between; a short file gets a
    // bar of the groove between them, so that all of it is heard in a few seconds.
    const bool brief = bars < 16;
    std::vector<Section> plan;
    while (plan.size() < bars) {
        plan.insert(plan.end(), brief ? 1 : random.Uniform() < 0.5 ? 4 : 8, kFull);
        plan.insert(plan.end(), brief || random.Uniform() < 0.5 ? 2 : 3, kBassAlone);
        plan.insert(plan.end(), brief ? 1 : random.Uniform() < 0.5 ? 4 : 8, kFull);
        plan.insert(plan.end(), brief || random.Uniform() < 0.6 ? 1 : 2, kBreakdown);
    }
    plan.resize(bars);
    auto padIn = [&](size_t b) { return b < bars && plan[b] != kBassAlone; };
    auto barStart = [&](size_t b) { return start + static_cast<double>(b) * bar; };

    // Four bars of chords, by their roots in semitones over the key's; the natural minor's
    // triads on 0, 5 and 7 are minor, those on 3, 8 and 10 major.
    constexpr int kProgressions[][4] = {{0, 8, 3, 10}, {0, 5, 8, 7}, {0, 10, 8, 10},
                                        {0, 3, 8, 7},  {0, 8, 5, 7}, {0, 0, 8, 10}};
    const int* progression = kProgressions[static_cast<size_t>(random.Uniform() * 6)];
    const int key = 28 + static_cast<int>(random.Uniform() * 8);  // E1 to B1
    auto third = [](int degree) { return degree == 0 || degree == 5 || degree == 7 ? 3 : 4; };
    auto hz = [](double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); };

    // The kick, struck the same each time, as a sample is.
    std::vector<double> kick(static_cast<size_t>(0.4 * rate));
    {
        const double body = random.Between(50, 60), top = random.Between(150, 230);
        const double sweep = random.Between(0.02, 0.045), decay = random.Between(0.12, 0.22);
        const std::vector<double> click =
            Noise(random, kick.size(), Biquad::Kind::kHighPass, 2500, 0.7, rate);
        double phase = 0;
        for (size_t i = 0; i < kick.size(); ++i) {
            const double u = static_cast<double>(i) / rate;
            phase += (body + (top - body) * std::exp(-u / sweep)) / rate;
            const double thump =
                std::sin(2 * kPi * phase) * (u < 0.02 ? 1 : std::exp(-(u - 0.02) / decay));
            kick[i] =
                std::tanh(1.8 * thump) / std::tanh(1.8) + 0.3 * click[i] * std::exp(-u / 0.002);
        }
        Fade(0.0005, 0.03, rate, kick);
    }
    std::vector<double> kicks;
    for (size_t b = 0; b < bars; ++b) {
        if (plan[b] != kFull) continue;
        for (int k = 0; k < 4; ++k) kicks.push_back(barStart(b) + k * beat);
    }

    // The bass: notes on the steps of a pattern, each to the next active step or a little short of
    // it, the filter's cutoff following a slow sweep over the bars and a quick opening at each
    // note.
    constexpr bool kLines[][16] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},
                                   {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
                                   {1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0},
                                   {0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 0}};
    const bool* line = kLines[static_cast<size_t>(random.Uniform() * 4)];
    const bool square = random.Uniform() < 0.4;
    const double lowCut = random.Between(100, 180), highCut = random.Between(400, 900);
    const double sweepBars = random.Uniform() < 0.5 ? 4 : 8;
    const double resonance = random.Between(1.2, 3), opening = random.Between(1, 3);
    const double filterDecay = random.Between(0.05, 0.15);
    std::vector<double> bass(frames, 0.0), lift(frames, 0.0);
    for (size_t b = 0; b < bars; ++b) {
        if (plan[b] == kBreakdown) continue;
        const int root = key + progression[b % 4];
        for (size_t s = 0; s < 16; ++s) {
            if (!line[s]) continue;
            size_t next = s + 1;
            while (next < 16 && !line[next]) ++next;
            const double steps = std::min(2.0, static_cast<double>(next - s));
            const double length = sixteenth * steps * random.Between(0.6, 0.9);
            int midi = root;
            const double choice = random.Uniform();
            // 40-120 Hz: an octave or a fifth up only where it stays under.
            if (choice < 0.15 && root + 12 <= 46) {
                midi = root + 12;
            } else if (choice < 0.25 && root + 7 <= 46) {
                midi = root + 7;
            }
            const double f = hz(midi);
            const double velocity = random.Between(0.8, 1) * (s % 4 == 2 ? 1.1 : 1);
            const size_t first =
                static_cast<size_t>((barStart(b) + static_cast<double>(s) * sixteenth) * rate);
            const size_t count = static_cast<size_t>(length * rate);
            double phase = random.Uniform();
            const double step = f / rate;
            for (size_t i = 0; i < count && first + i < frames; ++i) {
                const double u = static_cast<double>(i) / rate;
                const double env = std::min({1.0, u / 0.003, (length - u) / 0.008});
                // The sub in phase with the wave's own fundamental, which a rising saw has
                // upside down.
                const double wave = square ? Square(phase, step) + std::sin(2 * kPi * phase)
                                           : Saw(phase, step) - std::sin(2 * kPi * phase);
                bass[first + i] += velocity * env * wave;
                lift[first + i] = std::max(lift[first + i], velocity * std::exp(-u / filterDecay));
                phase += step;
                if (phase >= 1) phase -= 1;
            }
        }
    }
    {
        SweptLowPass filter;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double slow = 0.5 - 0.5 * std::cos(2 * kPi * t / (sweepBars * bar));
            const double cutoff =
                lowCut * std::pow(highCut / lowCut, slow) * (1 + opening * lift[i]);
            bass[i] = 2 * std::tanh(0.5 * filter.Step(bass[i], cutoff, resonance, rate));
        }
    }

    // The pad and the stabs, each side its own pair of detuned saws a note, and how the pad ducks.
    std::vector<double> pad[2] = {std::vector<double>(frames, 0.0),
                                  std::vector<double>(frames, 0.0)};
    const double cents[2][2] = {{-random.Between(6, 14), random.Between(2, 5)},
                                {random.Between(6, 14), -random.Between(2, 5)}};
    const int extra = random.Uniform() < 0.5 ? 10 : 14;  // a seventh or a ninth over the triad
    const double padPan = random.Between(0.3, 0.45);
    const double padSide[2] = {std::cos(padPan * kPi / 2), std::sin(padPan * kPi / 2)};
    constexpr size_t kStabSteps[][3] = {{3, 6, 16}, {14, 16, 16}, {6, 10, 16}, {2, 7, 11}};
    const size_t* stabs = kStabSteps[static_cast<size_t>(random.Uniform() * 4)];
    const double stabPan = random.Between(0.6, 0.8);
    const double stabSide[2] = {std::cos(stabPan * kPi / 2), std::sin(stabPan * kPi / 2)};
    for (size_t b = 0; b < bars; ++b) {
        if (!padIn(b)) continue;
        const int degree = progression[b % 4];
        std::vector<int> notes;
        for (int interval : {0, third(degree), 7, extra}) {
            int midi = key + degree + interval;
            while (midi < 56) midi += 12;
            notes.push_back(midi);
        }
        const double attack = b > 0 && padIn(b - 1) ? 0.06 : random.Between(0.3, 0.6);
        const double release = padIn(b + 1) ? 0.12 : random.Between(0.3, 0.6);
        const size_t first = static_cast<size_t>(barStart(b) * rate);
        const size_t count = static_cast<size_t>((bar + release) * rate);
        for (int midi : notes) {
            for (size_t c = 0; c < 2; ++c) {
                for (double detune : cents[c]) {
                    const double step = hz(midi + detune / 100) / rate;
                    double phase = random.Uniform();
                    for (size_t i = 0; i < count && first + i < frames; ++i) {
                        const double u = static_cast<double>(i) / rate;
                        const double env = u < bar ? std::min(1.0, u / attack)
                                                   : std::max(0.0, 1 - (u - bar) / release);
                        pad[c][first + i] += 0.05 * padSide[c] * env * Saw(phase, step);
                        phase += step;
                        if (phase >= 1) phase -= 1;
                    }
                }
            }
        }
        if (plan[b] != kFull || random.Uniform() < 0.4) continue;
        for (size_t k = 0; k < 3 && stabs[k] < 16; ++k) {
            const double decay = random.Between(0.08, 0.15);
            const size_t at = static_cast<size_t>(
                (barStart(b) + static_cast<double>(stabs[k]) * sixteenth) * rate);
            const size_t length = static_cast<size_t>(0.3 * rate);
            for (int midi : notes) {
                const double step = hz(midi + 12) / rate;
                double phase = random.Uniform();
                for (size_t i = 0; i < length && at + i < frames; ++i) {
                    const double u = static_cast<double>(i) / rate;
                    const double env = std::min(1.0, u / 0.002) * std::exp(-u / decay) *
                                       std::min(1.0, (0.3 - u) / 0.01);
                    const double v = 0.06 * env * Square(phase, step);
                    for (size_t c = 0; c < 2; ++c) pad[c][at + i] += stabSide[c] * v;
                    phase += step;
                    if (phase >= 1) phase -= 1;
                }
            }
        }
    }
    // The side-chain: down at each kick within a few ms, back over most of the beat.
    std::vector<double> pump(frames, 1.0);
    const double depth = random.Between(0.65, 0.85), recovery = random.Between(0.08, 0.14);
    for (double k : kicks) {
        const size_t first = static_cast<size_t>(k * rate);
        for (size_t i = 0; i < static_cast<size_t>(beat * rate) && first + i < frames; ++i) {
            const double u = static_cast<double>(i) / rate;
            pump[first + i] = std::min(
                pump[first + i], 1 - depth * std::min(1.0, u / 0.004) * std::exp(-u / recovery));
        }
    }
    const double padCut = std::min(random.Between(1800, 3500), 0.4 * rate);
    for (size_t c = 0; c < 2; ++c) {
        Biquad(Biquad::Kind::kLowPass, padCut, 0.8, rate).Run(pad[c]);
        Biquad(Biquad::Kind::kHighPass, 180, 0.7, rate).Run(pad[c]);
    }

    // The hats: a short burst of high noise on every off-beat, ticks between now and then on the
    // other side.
    const double hatPan =
        random.Uniform() < 0.5 ? random.Between(0.2, 0.35) : random.Between(0.65, 0.8);
    const double hatDecay = random.Between(0.03, 0.05);
    const bool ticks = random.Uniform() < 0.7;
    auto hat = [&](double t, double level, double decay, double pan) {
        std::vector<double> x(static_cast<size_t>(6 * decay * rate));
        for (double& v : x) v = random.Normal();
        Butterworth4(Biquad::Kind::kHighPass, std::min(7500.0, 0.35 * rate), rate, x);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] *= level * std::exp(-static_cast<double>(i) / rate / decay);
        Fade(0.0005, 0.005, rate, x);
        AddAt(x, static_cast<size_t>(t * rate), std::cos(pan * kPi / 2), std::sin(pan * kPi / 2),
              out);
    };
    for (size_t b = 0; b < bars; ++b) {
        if (plan[b] != kFull) continue;
        for (int k = 0; k < 4; ++k) {
            const double t = barStart(b) + k * beat;
            hat(t + beat / 2, 0.1 * random.Between(0.8, 1), hatDecay, hatPan);
            if (!ticks) continue;
            for (double at : {t + sixteenth, t + 3 * sixteenth}) {
                if (random.Uniform() < 0.7)
                    hat(at, 0.035 * random.Between(0.6, 1), 0.012, 1 - hatPan);
            }
        }
    }

    // The mix, and the limiter: the whole brought to a peak of one, then its peaks rounded over.
    for (double k : kicks) AddAt(kick, static_cast<size_t>(k * rate), 0.8, 0.8, out);
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < frames; ++i) out[c][i] += 0.3 * bass[i] + pump[i] * pad[c][i];
    }
    const double peak = Peak(out);
    if (peak == 0) return;
    const double drive = random.Between(1.2, 1.8);
    for (std::vector<double>& channel : out) {
        for (double& x : channel) x = std::tanh(drive * x / peak);
    }
}

// A bowed string ensemble in a hall: first and second violins, violas and cellos, two players
// each, holding chords and moving into the next by the nearest note, the first violins and now
// and then the violas with a slow line of their own over them. A bowed string's motion is nearly
// a saw, which its body colours by its resonances: the air's and the wood's lowest modes, then the
// bridge's broad hill, all lower for the larger instruments. Each player bows in over 100-300 ms
// and away over a little less, with a breath of noise at the hair's first grip and at each change
// of bow, and sways the pitch by a few cents at 5-6 Hz once a note has settled; no two players are
// quite together or in tune. Each microphone of a spaced pair hears the sections at its own
// distance and level; the hall's tail follows, and at the pauses of 0.5-1.5 s between phrases it
// dies alone, and at some of them is faded out to digital silence before the next, as an editor
// closes a take.
void Strings(Random& random, double rate, Channels& out) {
    struct Resonance {
        double hz, q, weight;
    };
    struct Section {
        int low, high, first;  // the range and the note it starts near, MIDI
        double level;
        bool line;  // plays a line of its own over the chords now and then
        Resonance body[5];
    };
    constexpr Section kSections[] = {
        {55,
         88,
         76,
         1,
         true,
         {{280, 8, 0.8}, {460, 6, 1}, {550, 6, 0.8}, {2500, 1.5, 1.1}, {4200, 2.5, 0.4}}},
        {55,
         81,
         69,
         0.8,
         false,
         {{275, 8, 0.8}, {450, 6, 1}, {540, 6, 0.8}, {2400, 1.5, 1}, {4000, 2.5, 0.4}}},
        {48,
         76,
         62,
         0.8,
         true,
         {{220, 8, 0.8}, {370, 6, 1}, {470, 6, 0.8}, {2000, 1.5, 1}, {3500, 2.5, 0.35}}},
        {36,
         60,
         45,
         0.95,
         false,
         {{100, 8, 0.8}, {185, 6, 1}, {290, 6, 0.8}, {1400, 1.5, 0.8}, {2600, 2.5, 0.3}}}};
    constexpr size_t kCount = 4, kPlayers = 2;
    constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11}, kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    // Where a chord goes next, by the scale's degrees, keeping off the diminished triads.
    constexpr int kNext[7][3] = {{3, 4, 5}, {4, 4, 0}, {5, 3, 0}, {4, 0, 2},
                                 {0, 5, 3}, {3, 4, 2}, {0, 0, 0}};
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    const int* scale = random.Uniform() < 0.5 ? kMinor : kMajor;
    const int tonic = 48 + static_cast<int>(random.Uniform() * 7);
    auto inScale = [&](int midi) {
        const int pc = ((midi - tonic) % 12 + 12) % 12;
        return std::find(scale, scale + 7, pc) != scale + 7;
    };

    struct Change {
        double t;
        int midi;
        bool bow, glide;  // a change of bow; a legato move from the note before
    };
    struct Phrase {
        double start, end, pause;
        bool silence;
    };
    std::vector<Phrase> phrases;
    std::vector<Change> changes[kCount];
    int previous[kCount];
    for (size_t s = 0; s < kCount; ++s) previous[s] = kSections[s].first;
    int degree = 0;
    double t = random.Between(0.1, 0.4);
    // The first phrase short enough that a short file has a pause in it, and that one silent.
    for (bool first = true; t < seconds; first = false) {
        const double length = first ? std::min(random.Between(4, 8), std::max(2.0, 0.35 * seconds))
                                    : random.Between(5, 14);
        const double end = t + length;
        for (double c = t; c < end;) {
            double hold = random.Between(1.5, 3.5);
            if (end - (c + hold) < 1) hold = end - c;
            if (c > t || !first) degree = kNext[degree][static_cast<size_t>(random.Uniform() * 3)];
            int tones[3];
            for (int k = 0; k < 3; ++k) {
                const int d = degree + 2 * k;
                tones[k] = scale[d % 7] + 12 * (d / 7);
            }
            auto chordal = [&](int midi) {
                for (int tone : tones) {
                    if (((midi - tonic - tone) % 12 + 12) % 12 == 0) return true;
                }
                return false;
            };
            // Each section from the top down to the chord's nearest note under the one above,
            // the cellos to its root.
            int above = 200;
            for (size_t s = 0; s < kCount; ++s) {
                const Section& section = kSections[s];
                int best = -1;
                for (int pass = 0; pass < 2 && best < 0; ++pass) {
                    for (int m = section.low; m <= section.high; ++m) {
                        const bool fits = s + 1 == kCount
                                              ? ((m - tonic - tones[0]) % 12 + 12) % 12 == 0
                                              : chordal(m);
                        if (!fits || m > above || (pass == 0 && m == above)) continue;
                        if (best < 0 || std::abs(m - previous[s]) < std::abs(best - previous[s])) {
                            best = m;
                        }
                    }
                }
                if (best < 0) best = previous[s];
                changes[s].push_back({c, best, c > t && random.Uniform() < 0.5, c > t});
                previous[s] = above = best;
                // A line: a step or two through the scale while the chord holds, and back.
                if (section.line && hold >= 1.8 && random.Uniform() < (s == 0 ? 0.6 : 0.25)) {
                    const int steps = 1 + static_cast<int>(random.Uniform() * 2);
                    const int way = random.Uniform() < 0.5 ? -1 : 1;
                    int m = best;
                    for (int k = 0; k < steps; ++k) {
                        do m += way;
                        while (!inScale(m));
                        if (m < section.low || m > section.high) break;
                        const double at = c + hold * (0.35 + 0.25 * k) + random.Between(-0.1, 0.1);
                        changes[s].push_back({at, m, random.Uniform() < 0.3, true});
                    }
                }
            }
            c += hold;
        }
        const double pause = random.Between(0.5, 1.5);
        phrases.push_back({t, end, pause, first || random.Uniform() < 0.35});
        t = end + pause;
    }

    std::vector<double> section(frames), noise(frames);
    const bool antiphonal = random.Uniform() < 0.4;
    const double seats[2][kCount] = {{0.15, 0.38, 0.62, 0.85}, {0.12, 0.88, 0.62, 0.4}};
    const double spread = random.Between(0.001, 0.003);
    for (size_t s = 0; s < kCount; ++s) {
        std::fill(section.begin(), section.end(), 0.0);
        std::fill(noise.begin(), noise.end(), 0.0);
        for (size_t p = 0; p < kPlayers; ++p) {
            const double late = random.Between(0, 0.04);
            const double detune = random.Between(-5, 5);  // cents
            const double vibratoHz = random.Between(5, 6), vibrato = random.Between(5, 12);
            double vibratoPhase = random.Uniform();
            const double wander = random.Uniform();
            double phase = random.Uniform();
            size_t next = 0;
            for (const Phrase& phrase : phrases) {
                const double on = phrase.start + late, off = phrase.end + late / 2;
                const double attack = random.Between(0.1, 0.3);
                double release = random.Between(0.15, 0.35);
                if (phrase.silence) release = std::min(release, 0.35 * phrase.pause - 0.03);
                const double dynamic = random.Between(0.6, 1);
                const size_t first = static_cast<size_t>(on * rate);
                const size_t last = std::min(frames, static_cast<size_t>((off + release) * rate));
                while (next < changes[s].size() && changes[s][next].t < phrase.start) ++next;
                if (next >= changes[s].size()) break;
                double midi = changes[s][next].midi, from = midi, at = on;
                size_t current = next;
                for (size_t i = first; i < last; ++i) {
                    const double now = static_cast<double>(i) / rate;
                    while (current + 1 < changes[s].size() &&
                           changes[s][current + 1].t < phrase.end &&
                           changes[s][current + 1].t + late <= now) {
                        from = midi;
                        ++current;
                        at = changes[s][current].t + late;
                    }
                    const Change& change = changes[s][current];
                    const double since = now - at;
                    // A legato move takes some 80 ms, easing in and out.
                    const double u = std::clamp(since / 0.08, 0.0, 1.0);
                    midi = change.glide && current != next
                               ? from + (change.midi - from) * (3 - 2 * u) * u * u
                               : change.midi;
                    const double settle = std::clamp((since - 0.15) / 0.3, 0.0, 1.0);
                    const double sway = vibrato * settle * std::sin(2 * kPi * vibratoPhase);
                    vibratoPhase +=
                        vibratoHz * (1 + 0.04 * std::sin(2 * kPi * (0.23 * now + wander))) / rate;
                    vibratoPhase -= std::floor(vibratoPhase);
                    const double step =
                        440 * std::pow(2.0, (midi - 69 + (detune + sway) / 100) / 12) / rate;
                    phase += step;
                    phase -= std::floor(phase);
                    double envelope = 1;
                    if (now < on + attack)
                        envelope = 0.5 - 0.5 * std::cos(kPi * (now - on) / attack);
                    if (now > off)
                        envelope *= std::max(
                            0.0, 0.5 + 0.5 * std::cos(kPi * std::min(1.0, (now - off) / release)));
                    double bow = 0;
                    if (change.bow && current != next && since < 0.12) {
                        bow = std::sin(kPi * since / 0.12);
                    }
                    const double swell =
                        0.8 + 0.2 * std::sin(kPi * std::clamp((now - on) / (off - on), 0.0, 1.0));
                    const double a =
                        kSections[s].level * dynamic * swell * envelope * (1 - 0.3 * bow);
                    section[i] += a * Saw(phase, step);
                    noise[i] += a * (0.04 + 0.25 * std::exp(-(now - on) / 0.12) + 0.2 * bow) *
                                random.Between(-1, 1);
                }
            }
        }
        // The hair's noise is high; the body colours it with the string.
        Biquad(Biquad::Kind::kHighPass, 1800, 0.7, rate).Run(noise);
        for (size_t i = 0; i < frames; ++i) section[i] += noise[i];
        std::vector<double> body(frames);
        for (size_t i = 0; i < frames; ++i) body[i] = 0.35 * section[i];
        for (const Resonance& mode : kSections[s].body) {
            if (mode.hz > 0.4 * rate) continue;
            std::vector<double> x = section;
            Biquad(Biquad::Kind::kBandPass, mode.hz, mode.q, rate).Run(x);
            for (size_t i = 0; i < frames; ++i) body[i] += mode.weight * x[i];
        }
        Butterworth4(Biquad::Kind::kLowPass, std::min(9000.0, 0.4 * rate), rate, body);
        // Each microphone nearer some desks than others: louder and sooner there.
        const double seat = seats[antiphonal ? 1 : 0][s] + random.Between(-0.05, 0.05);
        for (size_t c = 0; c < 2; ++c) {
            const double near = c == 0 ? 1 - seat : seat;
            const double gain = (0.3 + 0.7 * near) * random.Between(0.9, 1.1);
            const double lag = spread * (1 - near) * rate;
            const size_t whole = static_cast<size_t>(lag);
            const double part = lag - static_cast<double>(whole);
            for (size_t i = whole + 1; i < frames; ++i) {
                out[c][i] += gain * ((1 - part) * body[i - whole] + part * body[i - whole - 1]);
            }
        }
    }

    // The hall, run afresh after each silence, so that no tail cut there comes back after it.
    const double t60 = random.Between(1.6, 2.6), wet = random.Between(0.3, 0.45);
    const size_t predelay = static_cast<size_t>(random.Between(0.012, 0.03) * rate);
    std::vector<std::array<size_t, 3>> cuts;  // fading from, silent from, sounding again from
    for (const Phrase& phrase : phrases) {
        if (!phrase.silence) continue;
        cuts.push_back({static_cast<size_t>((phrase.end + 0.35 * phrase.pause) * rate),
                        static_cast<size_t>((phrase.end + 0.7 * phrase.pause) * rate),
                        static_cast<size_t>((phrase.end + phrase.pause) * rate)});
    }
    const Channels dry = out;
    size_t from = 0;
    for (size_t k = 0; k <= cuts.size() && from < frames; ++k) {
        const size_t to = k < cuts.size() ? std::min(frames, cuts[k][1]) : frames;
        if (to <= from) continue;
        std::vector<double> both(to - from);
        for (size_t i = from; i < to; ++i) both[i - from] = (dry[0][i] + dry[1][i]) / 2;
        for (size_t c = 0; c < 2; ++c) {
            const std::vector<double> tail = Tail(both, t60, static_cast<int>(c), rate);
            for (size_t i = 0; i + predelay < tail.size(); ++i) {
                out[c][from + predelay + i] += wet * tail[i];
            }
        }
        from = to;
    }
    for (const std::array<size_t, 3>& cut : cuts) {
        for (size_t i = cut[0]; i < std::min(frames, cut[2]); ++i) {
            const double u =
                i < cut[1] ? static_cast<double>(i - cut[0]) / static_cast<double>(cut[1] - cut[0])
                           : 1;
            for (std::vector<double>& channel : out) channel[i] *= 0.5 + 0.5 * std::cos(kPi * u);
        }
    }
}

// The derivative of the glottal flow over a period, by Rosenberg's shape: a rounded opening, a
// steeper closing and a closed phase; the step where the folds shut is rounded over a sample as a
// band-limited one, so that the highs it makes do not fold back. Its lowest point is -1.
double Glottal(double phase, double step, double open, double closing) {
    const double shut = open + closing;
    double v = 0;
    if (phase < open) {
        v = closing / open * std::sin(kPi * phase / open);
    } else if (phase < shut) {
        v = -std::sin(kPi * (phase - open) / (2 * closing));
    }
    double since = phase - shut;
    if (since < 0) since += 1;
    return v + 0.5 * PolyBlep(since, step);
}

// A talker's voice from its gestures: the glottal pulse, each period a little off the last in
// length and strength as a real one is, and a breath of noise strongest while the glottis is open,
// through eight formants in cascade, as Klatt's synthesiser has them, the first three moving. The
// five above them stand for the tract's higher resonances, and a little of the source in the band
// of 3-8 kHz for the rest, without which the cascade would fall away far more steeply above 5 kHz
// than a voice does. Then the hiss of the fricatives and bursts, at its level against the vowels'.
std::vector<double> Speak(Random& random, const Talker& talker, const Gestures& g, size_t frames,
                          double rate) {
    class Formant {
      public:
        void Tune(double hz, double width, double rate) {
            const double r = std::exp(-kPi * width / rate);
            c_ = -r * r;
            b_ = 2 * r * std::cos(2 * kPi * hz / rate);
            a_ = 1 - b_ - c_;
        }
        double Step(double x) {
            const double y = a_ * x + b_ * y1_ + c_ * y2_;
            y2_ = y1_, y1_ = y;
            return y;
        }

      private:
        double a_ = 1, b_ = 0, c_ = 0, y1_ = 0, y2_ = 0;
    };
    std::vector<double> out(frames, 0.0);
    Formant tract[8];
    const double top = 0.45 * rate;
    constexpr double kHigher[5][2] = {
        {3500, 250}, {4500, 320}, {5500, 350}, {6500, 450}, {7600, 550}};
    for (size_t k = 0; k < 5; ++k) {
        tract[3 + k].Tune(std::min(kHigher[k][0] * talker.formants, top), kHigher[k][1], rate);
    }
    const double shut = talker.open + talker.closing;
    Biquad over(Biquad::Kind::kHighPass, std::min(3000.0, top), 0.6, rate);
    Biquad under(Biquad::Kind::kLowPass, std::min(8000.0, top), 0.6, rate);
    double phase = 0, jitter = 1, shimmer = 1, wander = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double s = static_cast<double>(i) / rate;
        if (i % 16 == 0) {
            tract[0].Tune(std::min(Gestures::At(g.f1, s), top), Gestures::At(g.b1, s), rate);
            tract[1].Tune(std::min(Gestures::At(g.f2, s), top), 90, rate);
            tract[2].Tune(std::min(Gestures::At(g.f3, s), top), 150, rate);
        }
        const double step = Gestures::At(g.f0, s) * jitter * (1 + 0.06 * wander) / rate;
        phase += step;
        if (phase >= 1) {
            phase -= 1;
            jitter = 1 + 0.005 * random.Normal();
            shimmer = 1 + 0.04 * random.Normal();
            wander = 0.95 * wander + 0.05 * random.Normal();
        }
        const double voicing = Gestures::At(g.voicing, s);
        const double breath =
            Gestures::At(g.breath, s) + voicing * talker.breathiness * (phase < shut ? 1 : 0.3);
        double x = voicing * shimmer * Glottal(phase, step, talker.open, talker.closing) +
                   breath * random.Normal();
        const double source = x;
        for (Formant& formant : tract) x = formant.Step(x);
        out[i] = x + 0.06 * under.Step(over.Step(source));
    }
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (Gestures::At(g.voicing, static_cast<double>(i) / rate) < 0.3) continue;
        sum += out[i] * out[i];
        ++count;
    }
    const double vowels = count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
    for (size_t i = 0; i < frames; ++i) out[i] += vowels * g.hiss[i];
    return out;
}

// The RMS of `x` where `speaking` says a voice is on, 0 if it never is.
double SpeakingLevel(const Channels& x, const std::vector<char>& speaking) {
    double sum = 0;
    size_t count = 0;
    for (const std::vector<double>& channel : x) {
        for (size_t i = 0; i < channel.size(); ++i) {
            if (!speaking[i]) continue;
            sum += channel[i] * channel[i];
            ++count;
        }
    }
    return count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
}

// A broadcast compressor: a peak detector that catches a syllable within a few ms and lets go
// over a couple of hundred, a soft knee and a gentle ratio, so that loud and soft words come out
// nearer alike without the voice pumping between them.
void Compress(double thresholdDb, double ratio, double attack, double release, double rate,
              std::vector<double>& x) {
    const double up = 1 - std::exp(-1 / (attack * rate));
    const double down = 1 - std::exp(-1 / (release * rate));
    double envelope = 0;
    for (double& v : x) {
        const double level = std::fabs(v);
        envelope += (level > envelope ? up : down) * (level - envelope);
        const double over = 20 * std::log10(envelope + 1e-12) - thresholdDb;
        const double reduce = KneeReduction(over, ratio);
        v *= std::pow(10.0, -reduce / 20);
    }
}

// A look-ahead limiter: the gain each frame needs to stay under `ceiling`, drawn down over about
// `ahead` s before a peak so that it is there in time, and let back up over `release` after; the
// same for both channels, so that the image holds still.
void Limit(double ceiling, double ahead, double release, double rate, Channels& x) {
    const size_t frames = x[0].size();
    if (frames == 0) return;
    std::vector<double> gain(frames, 1.0);
    for (size_t i = 0; i < frames; ++i) {
        const double peak = std::max(std::fabs(x[0][i]), std::fabs(x[1][i]));
        if (peak > ceiling) gain[i] = ceiling / peak;
    }
    const double back = 1 - std::exp(-1 / (release * rate));
    const double forth = 1 - std::exp(-1 / (ahead * rate));
    for (size_t i = 1; i < frames; ++i) {
        gain[i] = std::min(gain[i], gain[i - 1] + back * (1 - gain[i - 1]));
    }
    for (size_t i = frames - 1; i > 0; --i) {
        gain[i - 1] = std::min(gain[i - 1], gain[i] + forth * (1 - gain[i]));
    }
    for (std::vector<double>& channel : x) {
        for (size_t i = 0; i < frames; ++i) channel[i] *= gain[i];
    }
}

// A music bed: chords of four notes in a major key, a bar each at 60-84 BPM, each note a few soft
// partials, a little sharp on one side and flat on the other and placed across the stereo,
// swelling in and fading into the next; under them a slow bass on the root and now and then its
// fifth. Darkened and given a hall's tail, so that it sits well behind the voices.
void Bed(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const double seconds = static_cast<double>(frames) / rate;
    const double bar = 4 * 60 / random.Between(60, 84);
    constexpr int kScale[7] = {0, 2, 4, 5, 7, 9, 11};
    // By the scale's degrees from 0: I-V-vi-IV, I-vi-IV-V, vi-IV-I-V, I-IV-vi-V, I-iii-IV-V.
    constexpr int kProgressions[][4] = {
        {0, 4, 5, 3}, {0, 5, 3, 4}, {5, 3, 0, 4}, {0, 3, 5, 4}, {0, 2, 3, 4}};
    const int* progression = kProgressions[static_cast<size_t>(random.Uniform() * 5)];
    const int key = static_cast<int>(random.Uniform() * 12);
    auto pitch = [&](int degree) { return key + kScale[degree % 7] + 12 * (degree / 7); };
    auto within = [](int pitchClass, int low) { return low + ((pitchClass - low) % 12 + 12) % 12; };
    auto hz = [](double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); };
    const int colour = random.Uniform() < 0.5 ? 6 : 8;  // a seventh or a ninth over the triad
    const double cents = random.Between(3, 7);
    auto bass = [&](int midi, double at, double length) {
        std::vector<double> x(static_cast<size_t>(length * rate), 0.0);
        for (int k = 1; k <= 3; ++k) {
            Ring(k * hz(midi), 0.3 / (k * k * k), random.Between(2, 3.5) / k, 0, rate, x);
        }
        Fade(0.03, 0.3, rate, x);
        AddAt(x, static_cast<size_t>(at * rate), 0.7, 0.7, out);
    };
    for (size_t b = 0; static_cast<double>(b) * bar < seconds; ++b) {
        const int degree = progression[b % 4];
        const double start = static_cast<double>(b) * bar;
        const double length = bar + random.Between(0.6, 1);
        const double rise = random.Between(0.4, 0.8), fall = random.Between(0.6, 1);
        for (int n : {0, 2, 4, colour}) {
            const int midi = within(pitch(degree + n), 57);
            const double pan = random.Between(0.2, 0.8);
            for (size_t c = 0; c < 2; ++c) {
                const double detune = (c == 0 ? -cents : cents) * random.Between(0.6, 1.4);
                const double f = hz(midi + detune / 100);
                std::vector<double> x(static_cast<size_t>(length * rate), 0.0);
                for (int k = 1; k <= 3; ++k) {
                    Ring(k * f, 0.1 / (k * k), random.Between(4, 8) / k, random.Uniform(), rate, x);
                }
                Fade(rise, fall, rate, x);
                const double side = c == 0 ? std::cos(pan * kPi / 2) : std::sin(pan * kPi / 2);
                const size_t first = static_cast<size_t>(start * rate);
                for (size_t i = 0; i < x.size() && first + i < frames; ++i) {
                    out[c][first + i] += side * x[i];
                }
            }
        }
        const int root = within(pitch(degree), 36);
        if (random.Uniform() < 0.4) {
            bass(root, start, bar / 2 + 0.2);
            bass(random.Uniform() < 0.5 ? root + 7 : root + 12, start + bar / 2, bar / 2 + 0.3);
        } else {
            bass(root, start, bar + 0.3);
        }
    }
    const double dark = std::min(random.Between(3500, 5500), 0.4 * rate);
    const double t60 = random.Between(1.6, 2.4), wet = random.Between(0.25, 0.4);
    for (size_t c = 0; c < 2; ++c) {
        Biquad(Biquad::Kind::kLowPass, dark, 0.7, rate).Run(out[c]);
        Biquad(Biquad::Kind::kHighPass, 40, 0.7, rate).Run(out[c]);
        const std::vector<double> tail = Tail(out[c], t60, static_cast<int>(c), rate);
        for (size_t i = 0; i < frames; ++i) out[c][i] += wet * tail[i];
    }
}

// Two people talking in a studio over a quiet bed of music, as a podcast or a programme of talk is
// mixed. One voice is low, one high, each its own shape of tract and glottis; they take turns of a
// phrase to three, with pauses of 0.2-0.8 s, a breath before many phrases, and now and then one
// cuts in before the other has finished or puts a word in under the other's turn. Each microphone
// hears a little of a treated room and its own quiet floor, a low cut and a broadcast compressor
// that evens the words out; the two sit a little left and a little right. The bed fades in over
// the first second 20-25 dB under the voices and ducks a few dB more under them, keyed from them
// and held over the gaps between words; a limiter over the whole catches the last peaks.
void Podcast(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const double seconds = static_cast<double>(frames) / rate;
    const Talker talkers[2] = {{random.Between(105, 125), random.Between(0.96, 1.04), 0.4, 0.16,
                                random.Between(0.02, 0.04)},
                               {random.Between(185, 220), random.Between(1.12, 1.2), 0.46, 0.22,
                                random.Between(0.04, 0.07)}};
    Gestures gestures[2] = {Gestures(talkers[0], frames, rate), Gestures(talkers[1], frames, rate)};

    // The conversation. The first turn is a single phrase, so that a short file hears both.
    double last[2] = {-1, -1};
    auto say = [&](int who, double at, double length, double level) {
        Gestures& g = gestures[who];
        at = std::max(at, last[who] + 0.15);
        // A breath in before a phrase that follows a pause.
        if (at - last[who] > 0.35 && random.Uniform() < 0.6) {
            const double to = at - random.Between(0.04, 0.1);
            const double from = std::max({to - random.Between(0.15, 0.35), last[who] + 0.05, 0.0});
            if (to - from > 0.1) {
                Hiss(random, from, to - from, random.Between(900, 1600), 0.7,
                     random.Between(0.025, 0.05), 0.4 * (to - from), 0.3 * (to - from), rate,
                     g.hiss);
            }
        }
        last[who] = Say(random, talkers[who], at, length, level, rate, g);
        return last[who];
    };
    int who = random.Uniform() < 0.5 ? 0 : 1;
    double t = random.Between(0.3, 0.7);
    for (bool opening = true; t < seconds; opening = false) {
        const int phrases = opening ? 1 : 1 + static_cast<int>(random.Uniform() * 3);
        const double turn = t;
        for (int p = 0; p < phrases && t < seconds; ++p) {
            if (p > 0) t += random.Between(0.2, 0.8);
            t = say(who, t, random.Between(1, 4), random.Between(0.75, 1));
        }
        if (t - turn > 2.5 && random.Uniform() < 0.35) {
            say(1 - who, random.Between(turn + 0.8, t - 1.2), random.Between(0.2, 0.4),
                random.Between(0.45, 0.65));
        }
        t = random.Uniform() < 0.25 ? t - random.Between(0.1, 0.4) : t + random.Between(0.2, 0.8);
        who = 1 - who;
    }

    // Each microphone's chain, the voice brought to an RMS of 0.1 where it speaks.
    constexpr double kLevel = 0.1;
    std::vector<char> speaking(frames, 0);
    Channels voices(2, std::vector<double>(frames, 0.0));
    const double pans[2] = {random.Between(0.36, 0.44), random.Between(0.56, 0.64)};
    for (size_t w = 0; w < 2; ++w) {
        Gestures& g = gestures[w];
        Smooth(20, g.f0);
        Smooth(3, g.voicing);
        Smooth(3, g.breath);
        for (std::vector<double>* x : {&g.f1, &g.f2, &g.f3, &g.b1}) Smooth(15, *x);
        std::vector<double> voice = Speak(random, talkers[w], g, frames, rate);
        std::vector<char> on(frames, 0);
        for (size_t i = 0; i < frames; ++i) {
            on[i] = Gestures::At(g.voicing, static_cast<double>(i) / rate) > 0.2;
            speaking[i] = speaking[i] || on[i];
        }
        auto bring = [&](double to) {
            const double level = SpeakingLevel({voice}, on);
            if (level == 0) return;
            for (double& x : voice) x *= to / level;
        };
        bring(kLevel);
        const std::vector<double> room =
            Tail(voice, random.Between(0.2, 0.35), static_cast<int>(w), rate);
        const double wet = random.Between(0.06, 0.12);
        PinkFilter pink;
        std::vector<double> hush(frames);
        for (double& x : hush) x = pink.Step(random.Normal());
        const double hum = std::sqrt(MeanSquare(hush, false));
        const double quiet = kLevel * std::pow(10.0, -random.Between(58, 64) / 20) / hum;
        for (size_t i = 0; i < frames; ++i) voice[i] += wet * room[i] + quiet * hush[i];
        Biquad(Biquad::Kind::kHighPass, random.Between(70, 90), 0.7, rate).Run(voice);
        Compress(20 * std::log10(kLevel) + random.Between(0, 3), random.Between(2.2, 3.2),
                 random.Between(0.002, 0.005), random.Between(0.12, 0.25), rate, voice);
        bring(kLevel * std::pow(10.0, random.Between(-1, 1) / 20));
        AddAt(voice, 0, std::cos(pans[w] * kPi / 2), std::sin(pans[w] * kPi / 2), voices);
    }
    double level = SpeakingLevel(voices, speaking);
    if (level == 0) level = kLevel * std::sqrt(0.5);

    // The bed, set under the voices and faded in.
    Channels bed(2, std::vector<double>(frames, 0.0));
    Bed(random, rate, bed);
    {
        const size_t from = std::min(frames - 1, static_cast<size_t>(rate));
        double sum = 0;
        for (const std::vector<double>& channel : bed) {
            for (size_t i = from; i < frames; ++i) sum += channel[i] * channel[i];
        }
        const double rms = std::sqrt(sum / static_cast<double>(2 * (frames - from)));
        const double gain =
            rms == 0 ? 0 : level * std::pow(10.0, -random.Between(20, 25) / 20) / rms;
        for (std::vector<double>& channel : bed) {
            for (size_t i = 0; i < frames; ++i) {
                const double u = std::min(1.0, static_cast<double>(i) / rate);
                channel[i] *= gain * (0.5 - 0.5 * std::cos(kPi * u));
            }
        }
    }
    // The ducker: a detector quick to hear a word and slow to let go, held over the gaps
    // between words so that the bed stays down through a phrase and comes back up in a pause.
    {
        const double key = level * std::pow(10.0, -16.0 / 20);
        const double depth = random.Between(4, 8);
        const double hear = 1 - std::exp(-1 / (0.005 * rate));
        const double forget = 1 - std::exp(-1 / (0.08 * rate));
        const double down = 1 - std::exp(-1 / (0.1 * rate));
        const double up = 1 - std::exp(-1 / (random.Between(0.5, 0.8) * rate));
        const size_t held = static_cast<size_t>(0.35 * rate);
        double envelope = 0, db = 0;
        size_t since = held;
        for (size_t i = 0; i < frames; ++i) {
            const double x = std::max(std::fabs(voices[0][i]), std::fabs(voices[1][i]));
            envelope += (x > envelope ? hear : forget) * (x - envelope);
            since = envelope > key ? 0 : since + 1;
            const double target = since < held ? -depth : 0;
            db += (target < db ? down : up) * (target - db);
            const double gain = std::pow(10.0, db / 20);
            for (size_t c = 0; c < 2; ++c) out[c][i] = voices[c][i] + gain * bed[c][i];
        }
    }
    // Mastered for broadcast: the limiter's ceiling at about -1 dBFS, where the loudest syllables
    // meet it. A file too short for a word keeps the level it would have had.
    const double ceiling = level * std::pow(10.0, random.Between(13, 15) / 20);
    Limit(ceiling, 0.0015, 0.08, rate, out);
    const double gain = std::pow(10.0, random.Between(-1.2, -0.9) / 20) / ceiling;
    for (std::vector<double>& channel : out) {
        for (double& x : channel) x *= gain;
    }
}

}  // namespace

std::string NameOf(Material material) {
    switch (material) {
        case Material::kSpeech:
            return "speech";
        case Material::kMusic:
            return "music";
        case Material::kTones:
            return "tones";
        case Material::kSine:
            return "sine";
        case Material::kNoise:
            return "noise";
        case Material::kSilences:
            return "silences";
        case Material::kVoices:
            return "voices";
        case Material::kCabin:
            return "cabin";
        case Material::kTelephone:
            return "telephone";
        case Material::kDialogue:
            return "dialogue";
        case Material::kPiano:
            return "piano";
        case Material::kPad:
            return "pad";
        case Material::kDrums:
            return "drums";
        case Material::kChimes:
            return "chimes";
        case Material::kPanned:
            return "panned";
        case Material::kQuiet:
            return "quiet";
        case Material::kLab:
            return "lab";
        case Material::kOrgan:
            return "organ";
        case Material::kGuitar:
            return "guitar";
        case Material::kElectronic:
            return "electronic";
        case Material::kStrings:
            return "strings";
        case Material::kPodcast:
            return "podcast";
        case Material::kChoir:
            return "choir";
        case Material::kBroadcast:
            return "broadcast";
        case Material::kAlerts:
            return "alerts";
        case Material::kEngine:
            return "engine";
        case Material::kDance:
            return "dance";
        case Material::kNavigation:
            return "navigation";
        case Material::kSports:
            return "sports";
    }
    return "?";
}

std::vector<Material> AllMaterials() {
    std::vector<Material> all;
    for (int m = 0; m <= static_cast<int>(Material::kSports); ++m) {
        all.push_back(static_cast<Material>(m));
    }
    return all;
}

bool HeldOut(Material material) {
    switch (material) {
        case Material::kPiano:
        case Material::kDrums:
        case Material::kPanned:
        case Material::kDialogue:
        case Material::kTelephone:
        case Material::kQuiet:
        case Material::kOrgan:
        case Material::kGuitar:
        case Material::kElectronic:
        case Material::kStrings:
        case Material::kPodcast:
        case Material::kChoir:
        case Material::kBroadcast:
        case Material::kAlerts:
        case Material::kEngine:
        case Material::kDance:
        case Material::kNavigation:
        case Material::kSports:
            return true;
        default:
            return false;
    }
}

Audio Make(Material material, uint32_t seed, double seconds, double rate) {
    // The first kinds keep the seeds their figures were set on; the later ones' are spread apart,
    // so that no two kinds share a generator's run.
    const uint32_t index = static_cast<uint32_t>(material);
    Random random(material < Material::kVoices ? seed * 7 + index : seed * 7919u + index * 104729u);
    Audio audio;
    audio.rate = rate;
    const size_t frames = static_cast<size_t>(seconds * rate);
    audio.channels.assign(2, std::vector<double>(frames, 0.0));
    switch (material) {
        case Material::kSpeech: {
            audio.channels[0] = Speech(random, frames, rate);
            audio.channels[1] = audio.channels[0];
            break;
        }
        case Material::kMusic:
            Music(random, rate, false, audio.channels);
            break;
        case Material::kSilences:
            Music(random, rate, true, audio.channels);
            break;
        case Material::kTones:
            Tones(random, rate, audio.channels);
            break;
        case Material::kNoise:
            Pink(random, audio.channels);
            break;
        case Material::kSine: {
            constexpr double kHz[] = {1000, 440, 3000, 997};
            const double hz = kHz[seed % 4];
            for (size_t i = 0; i < frames; ++i) {
                double cycles = hz * static_cast<double>(i) / rate;
                cycles -= std::floor(cycles);
                audio.channels[0][i] = audio.channels[1][i] = 0.5 * std::sin(2 * kPi * cycles);
            }
            break;
        }
        case Material::kVoices:
            audio.channels[0] = Voices(random, frames, rate);
            audio.channels[1] = audio.channels[0];
            break;
        case Material::kCabin:
            Cabin(random, rate, audio.channels);
            break;
        case Material::kTelephone:
            audio.channels[0] = Telephone(random, frames, rate);
            audio.channels[1] = audio.channels[0];
            break;
        case Material::kDialogue:
            Dialogue(random, rate, audio.channels);
            break;
        case Material::kPiano:
            Piano(random, rate, audio.channels);
            break;
        case Material::kPad:
            Pad(random, rate, audio.channels);
            break;
        case Material::kDrums:
            Drums(random, rate, audio.channels);
            break;
        case Material::kChimes:
            Chimes(random, rate, audio.channels);
            break;
        case Material::kPanned:
            Panned(random, rate, audio.channels);
            break;
        case Material::kQuiet:
            // Near silence, where the 16-bit steps are much of what is there.
            if (random.Uniform() < 0.5) {
                audio.channels[0] = Speech(random, frames, rate, {Speaker(random, 0.3, 1.0)});
                audio.channels[1] = audio.channels[0];
            } else {
                Piano(random, rate, audio.channels);
            }
            ScaleTo(random.Between(-52, -48), audio.channels);
            break;
        case Material::kLab:
            Lab(random, rate, audio.channels);
            break;
        case Material::kOrgan: {
            Organ(random, rate, audio.channels);
            ScaleTo(random.Between(-18, -12), audio.channels);
            // Lower where a full chord would clip.
            double peak = 0;
            for (const std::vector<double>& channel : audio.channels) {
                for (double x : channel) peak = std::max(peak, std::fabs(x));
            }
            if (peak > 0.8) {
                for (std::vector<double>& channel : audio.channels) {
                    for (double& x : channel) x *= 0.8 / peak;
                }
            }
            break;
        }
        case Material::kGuitar: {
            Guitar(random, rate, audio.channels);
            ScaleTo(random.Between(-21, -17), audio.channels);
            // A pluck's attack stands well above the rest; no higher than -3 to -6 dBFS.
            const double most = std::pow(10.0, random.Between(-6, -3) / 20);
            double peak = 0;
            for (const std::vector<double>& channel : audio.channels) {
                for (double x : channel) peak = std::max(peak, std::fabs(x));
            }
            if (peak > most) {
                for (std::vector<double>& channel : audio.channels) {
                    for (double& x : channel) x *= most / peak;
                }
            }
            break;
        }
        case Material::kElectronic: {
            Electronic(random, rate, audio.channels);
            // Mastered loud, its peaks a little under -3 dBFS.
            const double peak = Peak(audio.channels);
            if (peak > 0) {
                const double most = std::pow(10.0, random.Between(-3.4, -2.8) / 20);
                for (std::vector<double>& channel : audio.channels) {
                    for (double& x : channel) x *= most / peak;
                }
            }
            break;
        }
        case Material::kStrings: {
            Strings(random, rate, audio.channels);
            ScaleTo(random.Between(-22, -18), audio.channels);
            // A chord's swell stands above the rest; no higher than -3 to -6 dBFS.
            const double most = std::pow(10.0, random.Between(-6, -3) / 20);
            const double peak = Peak(audio.channels);
            if (peak > most) {
                for (std::vector<double>& channel : audio.channels) {
                    for (double& x : channel) x *= most / peak;
                }
            }
            break;
        }
        case Material::kPodcast:
            Podcast(random, rate, audio.channels);
            break;
        case Material::kChoir:
            Choir(random, rate, audio.channels);
            break;
        case Material::kBroadcast:
            Broadcast(random, rate, audio.channels);
            break;
        case Material::kAlerts:
            Alerts(random, rate, audio.channels);
            break;
        case Material::kEngine:
            Engine(random, rate, audio.channels);
            break;
        case Material::kDance:
            Dance(random, rate, audio.channels);
            break;
        case Material::kNavigation:
            Navigation(random, rate, audio.channels);
            break;
        case Material::kSports:
            Sports(random, rate, audio.channels);
            break;
    }
    // As a 16-bit file holds it.
    for (std::vector<double>& channel : audio.channels) {
        for (double& x : channel) x = std::clamp(std::round(x * 32767), -32768.0, 32767.0) / 32768;
    }
    return audio;
}

}  // namespace pairs
