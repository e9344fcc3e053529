#include "sung_period.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "material_basics.h"

namespace pairs {
namespace {

// Five formants: where they lie, Hz, how wide they are, Hz, and how high the voice's spectrum
// stands at each, dB under the first.
struct Formants {
    double hz[5];
    double width[5];
    double db[5];
};

// The sung vowels a, e, i, o and u of each section, soprano first. The tenors' and the basses'
// third to fifth formants lie close together and stand high, as a trained low voice's do.
constexpr Formants kVowels[kSections][5] = {
    {{{800, 1150, 2900, 3900, 4950}, {80, 90, 120, 130, 140}, {0, 6, 32, 20, 50}},
     {{350, 2000, 2800, 3600, 4950}, {60, 100, 120, 150, 200}, {0, 20, 15, 40, 56}},
     {{270, 2140, 2950, 3900, 4950}, {60, 90, 100, 120, 120}, {0, 12, 26, 26, 44}},
     {{450, 800, 2830, 3800, 4950}, {70, 80, 100, 130, 135}, {0, 11, 22, 22, 50}},
     {{325, 700, 2700, 3800, 4950}, {50, 60, 170, 180, 200}, {0, 16, 35, 40, 60}}},
    {{{800, 1150, 2800, 3500, 4950}, {80, 90, 120, 130, 140}, {0, 4, 20, 36, 60}},
     {{400, 1600, 2700, 3300, 4950}, {60, 80, 120, 150, 200}, {0, 24, 30, 35, 60}},
     {{350, 1700, 2700, 3700, 4950}, {50, 100, 120, 150, 200}, {0, 20, 30, 36, 60}},
     {{450, 800, 2830, 3500, 4950}, {70, 80, 100, 130, 135}, {0, 9, 16, 28, 55}},
     {{325, 700, 2530, 3500, 4950}, {50, 60, 170, 180, 200}, {0, 12, 30, 40, 64}}},
    {{{650, 1080, 2650, 2900, 3250}, {80, 90, 120, 130, 140}, {0, 6, 7, 8, 22}},
     {{400, 1700, 2600, 3200, 3580}, {70, 80, 100, 120, 120}, {0, 14, 12, 14, 20}},
     {{290, 1870, 2800, 3250, 3540}, {40, 90, 100, 120, 120}, {0, 15, 18, 20, 30}},
     {{400, 800, 2600, 2800, 3000}, {40, 80, 100, 120, 120}, {0, 10, 12, 12, 26}},
     {{350, 600, 2700, 2900, 3300}, {40, 60, 100, 120, 120}, {0, 20, 17, 14, 26}}},
    {{{600, 1040, 2250, 2450, 2750}, {60, 70, 110, 120, 130}, {0, 7, 9, 9, 20}},
     {{400, 1620, 2400, 2800, 3100}, {40, 80, 100, 120, 120}, {0, 12, 9, 12, 18}},
     {{250, 1750, 2600, 3050, 3340}, {60, 90, 100, 120, 120}, {0, 30, 16, 22, 28}},
     {{400, 750, 2400, 2600, 2900}, {40, 80, 100, 120, 120}, {0, 11, 21, 20, 40}},
     {{350, 600, 2400, 2675, 2950}, {40, 80, 100, 120, 120}, {0, 20, 32, 28, 36}}}};

// The hums m, n and l of a tenor; the other sections' lie higher or lower with their tracts. A
// nasal murmur has its first formant strong and the rest broad and weak.
constexpr Formants kHums[3] = {
    {{280, 1050, 2250, 2900, 3500}, {60, 250, 300, 350, 400}, {0, 20, 30, 35, 40}},
    {{280, 1500, 2500, 3100, 3600}, {60, 250, 300, 350, 400}, {0, 18, 28, 34, 40}},
    {{360, 1050, 2650, 3200, 3700}, {70, 120, 150, 200, 250}, {0, 10, 20, 26, 34}}};
constexpr double kHumScale[kSections] = {1.18, 1.1, 1, 0.93};

// How loud each sound is sung against an open a.
constexpr double kLoudness[kSounds] = {1, 0.85, 0.75, 0.9, 0.7, 0.3, 0.3, 0.5};

// An iterative radix-2 transform, e^{+j} when `inverse`, unscaled.
void Transform(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = (inverse ? 2 : -2) * kPi / static_cast<double>(length);
        const std::complex<double> turn = std::polar(1.0, angle);
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

}  // namespace

std::vector<double> SungPeriod(const Timbre& timbre, int midi, Sound sound, double rate) {
    const size_t index = static_cast<size_t>(sound);
    Formants f = index < 5 ? kVowels[timbre.section][index] : kHums[index - 5];
    const double scale = timbre.formants * (index < 5 ? 1 : kHumScale[timbre.section]);
    for (double& hz : f.hz) hz *= scale;
    const double f0 = 440 * std::pow(2.0, (midi - 69) / 12.0);
    // A voice singing over its first formant raises the formant to its pitch.
    f.hz[0] = std::max(f.hz[0], 1.05 * f0);
    f.hz[1] = std::max(f.hz[1], f.hz[0] + 150);
    std::complex<double> poles[5];
    for (size_t k = 0; k < 5; ++k) poles[k] = {-kPi * f.width[k], 2 * kPi * f.hz[k]};
    // Each harmonic as high as the spectrum stands there, the formants' peaks side by side and
    // falling away from each as a resonance's skirt does, and the more steeply over 5 kHz; and in
    // the phase the formants in cascade give it, from the closing of the glottis, where the pulse
    // is sharpest.
    std::vector<std::complex<double>> spectrum(kPeriod, 0.0);
    const double top = std::min(16000.0, 0.45 * rate);
    for (size_t h = 1; h < kPeriod / 2 && static_cast<double>(h) * f0 < top; ++h) {
        const double hz = static_cast<double>(h) * f0;
        double level = 0;
        for (size_t k = 0; k < 5; ++k) {
            const double off = 2 * (hz - f.hz[k]) / f.width[k];
            level += std::pow(10.0, -f.db[k] / 20) / std::sqrt(1 + off * off);
        }
        level *= std::pow(static_cast<double>(h), -timbre.tilt) / (1 + hz * hz / 25e6);
        // Faded out over the last fifth of the band, so that it has no edge.
        const double edge = std::clamp((top - hz) / (0.2 * top), 0.0, 1.0);
        level *= edge * edge * (3 - 2 * edge);
        const std::complex<double> s = {0, 2 * kPi * hz};
        std::complex<double> response = 1;
        for (const std::complex<double>& pole : poles) {
            response *= std::norm(pole) / ((s - pole) * (s - std::conj(pole)));
        }
        spectrum[h] = -level * response / std::abs(response);
    }
    Transform(spectrum, true);
    std::vector<double> period(kPeriod + 1);
    double sum = 0;
    for (size_t i = 0; i < kPeriod; ++i) {
        period[i] = spectrum[i].real();
        sum += period[i] * period[i];
    }
    const double rms = std::sqrt(sum / static_cast<double>(kPeriod));
    for (double& x : period) x *= rms > 0 ? kLoudness[index] / rms : 0;
    period[kPeriod] = period[0];
    return period;
}

}  // namespace pairs
