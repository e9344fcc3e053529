// One singer of a choir, singing its section's line of the phrases: a little early or late against
// the others and a little out of tune, each note with the singer's own vibrato of 5-6 Hz and a few
// cents, settling in once its phrase is under way, its pitch wandering by a cent or two and its
// level by a few per cent. It moves from note to note by a short glide, from vowel to vowel and
// through its consonants by the murmur of each, breathes before each phrase and lets each go in
// its own time. Where it stands, the farther of two microphones hears it a little later and
// quieter than the nearer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "choir_score.h"
#include "sung_period.h"

namespace pairs {

// How many frames late, and at what gain, each microphone hears a singer.
struct Placement {
    size_t delay[2];
    double gain[2];
};

class Singer {
  public:
    // `flat` is how fast the choir as a whole sinks in pitch, cents a second, as one singing
    // without accompaniment does.
    Singer(Random& random, size_t section, const std::vector<Phrase>& phrases,
           const Placement& placement, double flat, double rate);
    // Its notes point into its periods, which a move keeps where they are and a copy would not.
    Singer(Singer&&) = default;
    Singer(const Singer&) = delete;
    Singer& operator=(const Singer&) = delete;

    // Adds the breaths it takes before its phrases, and the noise of its h's and d's, to `out`.
    void Breathe(Random& random, Channels& out) const;

    // Adds what it sings in frames [from, from + count) to `out`, as each microphone hears it;
    // called for each stretch in turn.
    void Sing(size_t from, size_t count, Channels& out);

  private:
    using Period = std::vector<double>;
    struct Note {
        double onset;   // where its consonant or breath begins
        double vowel;   // where its vowel begins
        double begins;  // where the voice of its phrase comes in
        double end;     // where its phrase is let go, and over how long
        double release;
        double loudness;  // its phrase's
        double hz;        // as the singer sings it, a little off the score
        Onset kind;
        bool opens;             // the first of its phrase
        const Period* sound;    // its vowel
        const Period* hum;      // the murmur of a hum or of a d's closure
        const Period* closing;  // the hum a phrase's last note closes on, or none
        double closingAt;       // where it does
    };
    // Two periods read together, the second's weight rising from `from` over `length` s.
    struct Blend {
        const Period* before;
        const Period* after;
        double from, length;
        double Weight(double t) const;
    };

    const Period* PeriodOf(int midi, Sound sound);
    size_t NoteAt(double t);
    double Amplitude(double t);
    Blend BlendAt(double t);
    double HzAt(double t);  // but for the vibrato and the voice's wandering

    Timbre timbre_;
    Placement placement_;
    double rate_, flat_, level_, release_, attack_;
    double vibratoHz_, vibratoCents_, vibratoDelay_;
    std::map<std::pair<int, int>, Period> periods_;
    std::vector<Note> notes_;
    size_t cursor_ = 0;
    Random random_;
    uint32_t phase_ = 0;
    double vibrato_[2], turn_[2];  // the vibrato's phasor, and its turn a step
    double wander_ = 0, shimmer_ = 0;
    double amplitude_ = 0;  // where the last stretch left it
};

}  // namespace pairs
