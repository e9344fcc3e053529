// THD+N of a tone as audio analysers read it: the RMS of what remains after a least-squares fit
// of the tone (at its known frequency) and DC, relative to the tone's RMS, with the first and
// last 100 ms left out.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

constexpr double kPi = 3.14159265358979323846;

struct ToneFit {
    double amplitude;  // of the fitted tone, full scale 1
    double thdnDb;
};

inline ToneFit FitTone(const std::vector<double>& signal, double rate, double frequency) {
    const size_t skip = static_cast<size_t>(rate / 10);
    const size_t first = skip;
    const size_t last = signal.size() > 2 * skip ? signal.size() - skip : first;
    // Normal equations of [sin, cos, 1].
    double m[3][4] = {};
    for (size_t i = first; i < last; ++i) {
        double w = 2 * kPi * frequency * static_cast<double>(i) / rate;
        double v[3] = {std::sin(w), std::cos(w), 1};
        for (int a = 0; a < 3; ++a) {
            m[a][3] += v[a] * signal[i];
            for (int b = 0; b < 3; ++b) m[a][b] += v[a] * v[b];
        }
    }
    for (int c = 0; c < 3; ++c) {
        for (int r = c + 1; r < 3; ++r) {
            double k = m[r][c] / m[c][c];
            for (int j = c; j < 4; ++j) m[r][j] -= k * m[c][j];
        }
    }
    double x[3];
    for (int r = 2; r >= 0; --r) {
        double s = m[r][3];
        for (int j = r + 1; j < 3; ++j) s -= m[r][j] * x[j];
        x[r] = s / m[r][r];
    }
    double residual = 0;
    double tone = 0;
    for (size_t i = first; i < last; ++i) {
        double w = 2 * kPi * frequency * static_cast<double>(i) / rate;
        double fitted = x[0] * std::sin(w) + x[1] * std::cos(w);
        double left = signal[i] - fitted - x[2];
        residual += left * left;
        tone += fitted * fitted;
    }
    return {std::hypot(x[0], x[1]), 10 * std::log10(residual / tone)};
}

// The tones a resampler is measured on between the two channel rates: frequencies that divide
// neither rate, so that the rounding error is noise-like and the figures steady; the level must
// stay within `amplitudeDb` of the input's.
struct ToneRow {
    unsigned from, to;
    double frequency, amplitudeDb;
};
constexpr ToneRow kToneRows[] = {
    {44100, 48000, 997, 0.01},   {44100, 48000, 9973, 0.01}, {44100, 48000, 17987, 0.01},
    {44100, 48000, 19997, 0.1},  {48000, 44100, 997, 0.01},  {48000, 44100, 9973, 0.01},
    {48000, 44100, 17987, 0.01}, {48000, 44100, 19997, 0.1},
};

// A sine at `dbfs` made at 24 bits: each sample rounded to a 24-bit step.
inline std::vector<double> Sine24(double rate, double frequency, double seconds, double dbfs) {
    std::vector<double> samples(static_cast<size_t>(rate * seconds));
    double amplitude = std::pow(10.0, dbfs / 20);
    for (size_t i = 0; i < samples.size(); ++i) {
        double value = amplitude * std::sin(2 * kPi * frequency * static_cast<double>(i) / rate);
        samples[i] = std::round(value * 8388608) / 8388608;
    }
    return samples;
}
