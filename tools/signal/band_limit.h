// A filter's response kept within the band a fit could tell it in. A filter fitted by least
// squares is told only where SENT had energy as the fit saw it: above the band an interpolator
// passes, where SENT lined up between samples has next to none, its taps may give a gain of
// tens of dB, and SENT read as it is, with its own energy there, would come out as that noise.
#pragma once

#include <vector>

namespace tool {

// `taps` with their response rolled off from `from` to `to` (parts of the Nyquist frequency)
// by a raised cosine, and nothing above: as many taps, at the same delay. The roll-off's
// kernel is a few tens of taps wide; what it would carry past either end is dropped.
std::vector<double> BandLimited(const std::vector<double>& taps, double from, double to);

}  // namespace tool
