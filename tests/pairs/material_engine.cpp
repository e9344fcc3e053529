// What a car that drives on an engine and on electricity plays into its cabin, over the noise of
// the road.
#include <algorithm>
#include <cmath>

#include "engine_drive.h"
#include "engine_sound.h"
#include "material_kinds.h"
#include "road_noise.h"

namespace pairs {
namespace {

// Four frames at a time side by side, as a long file's peak takes a while one at a time.
double Peak(const Channels& x) {
    double peak[4] = {0, 0, 0, 0};
    for (const std::vector<double>& channel : x) {
        size_t i = 0;
        for (; i + 4 <= channel.size(); i += 4) {
            for (size_t k = 0; k < 4; ++k) peak[k] = std::max(peak[k], std::fabs(channel[i + k]));
        }
        for (; i < channel.size(); ++i) peak[0] = std::max(peak[0], std::fabs(channel[i]));
    }
    return std::max({peak[0], peak[1], peak[2], peak[3]});
}

void Scale(double gain, Channels& x) {
    for (std::vector<double>& channel : x) {
        for (double& v : channel) v *= gain;
    }
}

}  // namespace

// The engine's runs and the electric drive between them, their loudest peak at -12 to -7 dBFS,
// over the road's noise; a file too short to reach full load keeps the level it would have had,
// and where the noise's peak meets the sound's above -6 dBFS, the whole is lowered to it.
void Engine(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const double loudest = std::pow(10.0, -random.Between(7, 12) / 20);
    const Speakers speakers = PlaceSpeakers(random, rate);
    const Drive drive = PlanDrive(random, frames + speakers.delay, rate);
    AddCarSound(random, drive, speakers, rate, out);
    // Full load's peak, where its orders meet, is rarely under 0.7 of their sum.
    const double gain = loudest / std::max(Peak(out), 0.7);
    const double peak = AddRoadNoise(random, drive, gain, rate, out);
    const double most = std::pow(10.0, -6.0 / 20);
    if (peak > most) Scale(most / peak, out);
}

}  // namespace pairs
