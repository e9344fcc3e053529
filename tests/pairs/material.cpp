/*
 * Turns a seed into two channels of test sound. Make seeds one generator, hands it by reference to
 * the routine for the material, and finally rounds every sample to a 16-bit step. The routines
 * draw lengths, pitches and levels from that one generator as they go, so the order and number of
 * draws are part of the result: one draw added or dropped changes what follows it for the same
 * seed. Times are in seconds and phases in cycles, wrapped to below 1 before they reach the sine.
 * Stretches nothing is written to keep the exact zeros they were filled with, which is what makes
 * the silences digital.
 */
#include "material.h"

#include <algorithm>
#include <cmath>

#include "biquad.h"

namespace pairs {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Vowels as their first three formants, Hz.
constexpr double kVowels[][3] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240},
                                 {530, 1840, 2480}, {570, 840, 2410},  {440, 1020, 2240}};

// A bell-shaped weight for a harmonic at `hz`: 1 at the centre, 1/2 one width away and 1/5 two
// widths away. It never reaches zero, so harmonics between formants stay faintly present.
double Resonance(double hz, double centre, double width) {
    const double d = (hz - centre) / width;
    return 1 / (1 + d * d);
}

// A syllable's envelope: a quick rise, a hold, a fall.
double Envelope(double t, double length, double rise, double fall) {
    if (t < 0 || t >= length) return 0;
    // The lowest of the three slopes wins. With a length of 0.2, a rise of 0.02 and a fall of
    // 0.03, the value is 0.5 at 0.01 s, 1 in the middle and 0.5 again at 0.185 s.
    return std::min({1.0, t / rise, (length - t) / fall});
}

// Voiced syllables (a gliding pitch through three formants) and fricatives (band noise), in
// phrases of 1.2-2.8 s with 0.3-0.8 s of digital silence between.
std::vector<double> Speech(Random& random, size_t frames, double rate) {
    std::vector<double> out(frames, 0.0);
    double t = random.Between(0.05, 0.3);
    const double seconds = static_cast<double>(frames) / rate;
    while (t < seconds) {
        const double phraseEnd = t + random.Between(1.2, 2.8);
        const double pitch = random.Between(95, 210);
        while (t < phraseEnd) {
            const double length = random.Between(0.12, 0.3);
            const size_t first = static_cast<size_t>(t * rate);
            const size_t count = static_cast<size_t>(length * rate);
            const double level = random.Between(0.15, 0.45);
            // About one syllable in four is a fricative; the others are voiced.
            if (random.Uniform() < 0.25) {
                std::vector<double> noise(count);
                // The noise is drawn for the whole syllable even where it runs past the end of the
                // sound, so the draws do not depend on `frames`. The loop below drops what does
                // not fit.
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
                // Harmonics stop at 5 000 Hz at the higher end of the glide: a pitch going from
                // 180 to 200 Hz gets 25 of them. A count fixed for the whole syllable keeps
                // partials from popping in or out.
                const int harmonics = static_cast<int>(5000 / std::max(from, to));
                std::vector<double> weight(static_cast<size_t>(harmonics) + 1);
                double phase = 0;
                for (size_t i = 0; i < count && first + i < frames; ++i) {
                    const double u = static_cast<double>(i) / static_cast<double>(count);
                    const double f0 = from + (to - from) * u;
                    // The phase is summed step by step because the pitch glides; f0 times the
                    // elapsed time would give a wrong pitch. Dropping whole cycles does no harm,
                    // since every harmonic is a whole multiple k of the phase.
                    phase += f0 / rate;
                    phase -= std::floor(phase);
                    // The formant weights follow the glide but are renewed only every 64 frames,
                    // 1.3 ms at 48 kHz, to save work. Frame 0 always sets them before their first
                    // use.
                    if (i % 64 == 0) {
                        for (int k = 1; k <= harmonics; ++k) {
                            const double hz = k * f0;
                            weight[static_cast<size_t>(k)] =
                                (Resonance(hz, vowel[0], 90) + 0.6 * Resonance(hz, vowel[1], 110) +
                                 0.3 * Resonance(hz, vowel[2], 150)) /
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
            // Syllables follow each other with a gap of at most 60 ms. The long silence comes only
            // after the phrase.
            t += length + random.Between(0.0, 0.06);
        }
        t += random.Between(0.3, 0.8);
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

// Paul Kellet's economy pink filter on white noise, -14 dBFS RMS or so.
void Pink(Random& random, Channels& out) {
    for (std::vector<double>& channel : out) {
        // Each channel starts its filter from zero and takes its noise further along the same
        // generator, so the two are not copies of each other.
        double b0 = 0, b1 = 0, b2 = 0;
        for (double& x : channel) {
            const double white = random.Normal() * 0.25;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            x = 0.3 * (b0 + b1 + b2 + white * 0.1848);
        }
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
    }
    return "?";
}

Audio Make(Material material, uint32_t seed, double seconds, double rate) {
    // Six materials numbered 0 to 5 fit within the step of 7, so neighbouring seeds do not share a
    // starting value: seed 1 uses 7 to 12 and seed 2 uses 14 to 19. A material added in the middle
    // of the enum would shift those after it.
    Random random(seed * 7 + static_cast<uint32_t>(material));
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
            // Seeds 1, 2 and 3 give 440, 3 000 and 997 Hz, and seed 4 gives 1 000 Hz.
            const double hz = kHz[seed % 4];
            for (size_t i = 0; i < frames; ++i) {
                double cycles = hz * static_cast<double>(i) / rate;
                cycles -= std::floor(cycles);
                audio.channels[0][i] = audio.channels[1][i] = 0.5 * std::sin(2 * kPi * cycles);
            }
            break;
        }
    }
    // As a 16-bit file holds it.
    for (std::vector<double>& channel : audio.channels) {
        // A value of 1.0 becomes 32767/32768, and 0.5 becomes 16383.5, rounded to 16384, which is
        // 0.5 again. The clamp holds sums of notes that go past full scale.
        for (double& x : channel) x = std::clamp(std::round(x * 32767), -32768.0, 32767.0) / 32768;
    }
    return audio;
}

}  // namespace pairs
