#include "signal/band_limit.h"

#include <cmath>
#include <complex>

#include "signal/fft.h"

namespace tool {

std::vector<double> BandLimited(const std::vector<double>& taps, double from, double to) {
    constexpr double kPi = 3.14159265358979323846;
    // Twice the taps and more, so that the roll-off's kernel spreads into zeros, not around
    // onto the other end.
    const size_t size = PowerOfTwoAtLeast(4 * taps.size());
    std::vector<std::complex<double>> spectrum(size);
    for (size_t k = 0; k < taps.size(); ++k) spectrum[k] = taps[k];
    Fft(spectrum, false);
    for (size_t b = 0; b <= size / 2; ++b) {
        const double f = 2 * static_cast<double>(b) / static_cast<double>(size);
        double gain = 1;
        if (f >= to) {
            gain = 0;
        } else if (f > from) {
            gain = 0.5 * (1 + std::cos(kPi * (f - from) / (to - from)));
        }
        spectrum[b] *= gain;
        if (b > 0 && b < size / 2) spectrum[size - b] *= gain;
    }
    Fft(spectrum, true);
    std::vector<double> limited(taps.size());
    for (size_t k = 0; k < taps.size(); ++k) limited[k] = spectrum[k].real();
    return limited;
}

}  // namespace tool
