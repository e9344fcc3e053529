// Programme material made from a seed, as a test engineer would play it into a bus: speech-like
// phrases with digital silence between them, music-like notes and chords, a sequence of tones, a
// steady sine, pink noise, and passages with long silences; then voices of several speakers, a
// voice in a cabin, over a telephone and in a dialogue from side to side, a piano in a room, a
// pad of chords, drums, chimes and sweeps, music whose sides differ, material near silence, what
// a lab generator plays, an organ's chords, each side its own stops, and an acoustic guitar,
// plucked, strummed and muted, before two microphones that each hear it in their own colour and
// a little apart in time, bass-heavy dance music whose pad pumps under the kick, a bowed string
// ensemble in a hall, falling silent between its phrases, two people talking in a studio over
// a quiet bed of music that ducks under them, as a podcast is mixed, a choir of four to eight
// voices singing chords without accompaniment in a church, each voice with its own vibrato and a
// little out of tune, breathing between its phrases, its long tail dying into the church's quiet,
// before a spaced pair of microphones, a stretch of radio as it goes on air: a jingle of synth
// stabs and a chord, an announcer in mono, compressed hard and limited just under full scale, an
// ident's sweep and whoosh, adverts of a voice over music, each item cut hard into the next, and
// once a few hundred ms of dead air, the sounds a car plays to its driver, round after round
// with changes over its cabin's quiet hum: the indicator's tick-tock from one side, the parking
// aid's beeps quickening into a continuous tone from the other, the seat-belt chime and a door's
// gong on both, what a car that drives on an engine and on electricity plays into its cabin: the
// engine's firing orders gliding with its speed from idle up through the gears, dropping at each
// change, fading and crackling as the throttle lifts, and between its runs the electric drive's
// tone rising and falling with the road speed, over the road's and the wind's noise growing with
// it, the orders a few dB and a little time apart on the two sides and the noise each side's own;
// and electronic dance music as a car's radio plays it, from wherever the station cut in: a kick
// on every beat at 120-130 a minute, swept down from about 150 Hz to 50 with a click on top, a
// clap on two and four, an open hi-hat on the off-beats and closed ones between, a saw bass line,
// a pad of detuned saws through a low-pass that sweeps slowly, both ducking under every kick, and
// an arpeggio from left and right in turn; every 16-32 bars a breakdown of 4 or 8 where the kick
// stops, the pad swells and a riser of noise sweeps up into the drop; mastered loud through a soft
// limiter, then FM's band, the kick and the bass in the middle, the hats, the arpeggio and the
// pad spread; and what a head unit plays while it guides: a mellow band of electric piano, bass
// and soft drums about -20 dBFS, ducked 10-20 dB under each prompt and back over a second or so,
// the prompts of 1-4 s every 5-20 s, each after a gong of two tones, in a synthesised voice from
// the front left a few dB louder than on the right, and once in a minute or two a call, when the
// music stops for 1-3 s of digital silence with a prompt in it; and a live match as a car's radio
// plays it: a commentator in the middle, his pitch and his voice rising as an attack builds and
// shouting each goal, a co-commentator now and then, over the crowd's microphones, wide and each
// side its own: a babble of many voices swelling slowly about -30 to -20 dBFS, chants on a beat
// of 1-2 Hz, the referee's warbling whistle of 2-4 kHz, short rounds of applause and after each
// goal a roar that rises 10-15 dB over a second and holds for seconds; now and then a sting of a
// jingle into the replay, the whole compressed to -18 to -14 dBFS and limited just under full
// scale. Each is 16-bit at heart (every sample a multiple of 1/32768) and none comes from the
// tool's own tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pairs {

using Channels = std::vector<std::vector<double>>;

struct Audio {
    double rate = 48000;
    Channels channels;  // full scale at +-1
    size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

enum class Material {
    kSpeech,
    kMusic,
    kTones,
    kSine,
    kNoise,
    kSilences,
    kVoices,
    kCabin,
    kTelephone,
    kDialogue,
    kPiano,
    kPad,
    kDrums,
    kChimes,
    kPanned,
    kQuiet,
    kLab,
    kOrgan,
    kGuitar,
    kElectronic,
    kStrings,
    kPodcast,
    kChoir,
    kBroadcast,
    kAlerts,
    kEngine,
    kDance,
    kNavigation,
    kSports,
};

std::string NameOf(Material material);

// Every kind, in the enum's order.
std::vector<Material> AllMaterials();

// Kinds no threshold may be tuned on: what compare gets right on them is what it would get right
// on material nobody looked at.
bool HeldOut(Material material);

// Two channels. Speech, voices and the telephone are the same in both; the others differ, the
// broadcast but where its announcer speaks.
Audio Make(Material material, uint32_t seed, double seconds, double rate = 48000);

// A small generator of its own, so that a seed makes the same material on every library.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    double Uniform() {  // [0, 1)
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 16777216.0;
    }
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    double Normal() {  // roughly, by twelve uniforms
        double sum = 0;
        for (int i = 0; i < 12; ++i) sum += Uniform();
        return sum - 6;
    }

  private:
    uint32_t state_;
};

}  // namespace pairs
