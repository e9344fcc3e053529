#include "truth_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "round_trip.h"

namespace pairs {
namespace {

using Kind = Fault::Kind;

// Leaves `damaged` at Row's own default. The rows for a dead channel and an early stop start from
// here too and set it themselves, as neither is described by a Fault.
Row Intact(const std::string& name, ChannelPath path, bool outside = false) {
    Row row;
    row.name = name;
    row.path = std::move(path);
    row.outsideTools = outside;
    return row;
}

// `fault.at` is given here as a fraction of the pair's length, and MakePair turns it into seconds.
// Pass false for `placedOnPeriodic` where a steady tone cannot show the place of the fault; Judge
// then checks the verdict alone on such material.
Row Faulty(const std::string& name, Fault fault, bool placedOnPeriodic = true) {
    Row row;
    row.name = name;
    row.path.faults = {fault};
    row.damaged = true;
    row.placedOnPeriodic = placedOnPeriodic;
    return row;
}

const char* ReportedKind(Kind kind) {
    switch (kind) {
        case Kind::kDropout:
            return "dropout";
        case Kind::kSkip:
            return "skip";
        case Kind::kRepeat:
            return "repeat";
        case Kind::kGlitch:
        case Kind::kByteSwap:
            return "glitch";
        case Kind::kClick:
            return "click";
        case Kind::kSplice:
            return "glitch";
    }
    return "?";
}

// The mean square of `x` over SENT's seconds [from, to).
double LevelOf(const std::vector<double>& x, double rate, double from, double to) {
    const size_t a = static_cast<size_t>(std::max(0.0, from * rate));
    const size_t b = std::min(x.size(), static_cast<size_t>(std::max(0.0, to * rate)));
    if (b <= a) return 0;
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += x[i] * x[i];
    return sum / static_cast<double>(b - a);
}

// The mean square of every channel over SENT's seconds [from, to), the quietest channel's.
double QuietestLevel(const Audio& audio, double from, double to) {
    const size_t a = static_cast<size_t>(std::max(0.0, from * audio.rate));
    const size_t b = std::min(audio.Frames(), static_cast<size_t>(std::max(0.0, to * audio.rate)));
    if (b <= a) return 0;
    double least = std::numeric_limits<double>::max();
    for (const std::vector<double>& channel : audio.channels) {
        least = std::min(least, LevelOf(channel, audio.rate, from, to));
    }
    return least;
}

// SENT has sound (-40 dBFS RMS in every channel) at the fault's start and end, and for a jump
// in the timeline 30 ms either side.
bool SoundAround(const Audio& sent, const Fault& fault, double t) {
    // A mean square, not an amplitude: 1e-4 is an RMS of 0.01, which is -40 dBFS.
    constexpr double kLevel = 1e-4;
    const bool jump = fault.kind == Kind::kSkip || fault.kind == Kind::kRepeat;
    if (jump)
        return QuietestLevel(sent, t - 0.03, t) > kLevel &&
               QuietestLevel(sent, t, t + 0.03) > kLevel;
    // A click's size is a level, not a time, so it is looked at as 1 ms long. The other kinds have
    // their size in milliseconds.
    const double length = fault.kind == Kind::kClick ? 0.001 : fault.size / 1000;
    // The first and last millisecond of the fault and the 2 ms before it must have sound, so that
    // its edges can be heard. The middle of a long dropout is not looked at and may be silent.
    return QuietestLevel(sent, t, t + 0.001) > kLevel &&
           QuietestLevel(sent, t + length - 0.001, t + length) > kLevel &&
           QuietestLevel(sent, t - 0.002, t) > kLevel;
}

// As SoundAround, for material whose channels sound apart (one silent while the other speaks)
// and may lie far below -40 dBFS: each channel the fault touches either has sound, `level` in
// mean square, at its start and end, or is digital silence all through it; one has sound.
bool SoundAroundSome(const Audio& sent, const Fault& fault, double t, double level) {
    const bool jump = fault.kind == Kind::kSkip || fault.kind == Kind::kRepeat;
    const double length = fault.kind == Kind::kClick ? 0.001 : fault.size / 1000;
    bool some = false;
    for (size_t c = 0; c < sent.channels.size(); ++c) {
        if (fault.channel >= 0 && static_cast<size_t>(fault.channel) != c) continue;
        auto loud = [&](double from, double to) {
            return LevelOf(sent.channels[c], sent.rate, from, to) > level;
        };
        const bool sounds =
            jump ? loud(t - 0.03, t) && loud(t, t + 0.03)
                 : loud(t, t + 0.001) && loud(t + length - 0.001, t + length) && loud(t - 0.002, t);
        some = some || sounds;
        const double from = jump ? t - 0.03 : t - 0.002, to = jump ? t + 0.03 : t + length;
        if (!sounds && LevelOf(sent.channels[c], sent.rate, from, to) > 0) return false;
    }
    return some;
}

// Whether SENT's first channel repeats itself within 50 ms either side of `t`: a steady note,
// where a stretch moved by a period lines up as well as it did, and a jump cannot be measured.
bool PeriodicAround(const Audio& sent, double t) {
    constexpr double kReach = 0.05;
    constexpr double kAlike = 0.9;
    const std::vector<double>& x = sent.channels[0];
    const auto half = static_cast<size_t>(kReach * sent.rate);
    const auto at = static_cast<size_t>(t * sent.rate);
    if (at < half || at + half > x.size()) return false;
    const double* w = &x[at - half];
    const size_t n = 2 * half;
    for (size_t lag = 32; lag < half; ++lag) {
        double both = 0, early = 0, late = 0;
        for (size_t i = 0; i + lag < n; ++i) {
            both += w[i] * w[i + lag];
            early += w[i] * w[i];
            late += w[i + lag] * w[i + lag];
        }
        if (early > 0 && late > 0 && both > kAlike * std::sqrt(early * late)) return true;
    }
    return false;
}

}  // namespace

std::vector<Row> Rows() {
    std::vector<Row> rows;
    ChannelPath path;
    path.latency = 0.05;
    Row copy = Intact("bit-exact copy", path);
    rows.push_back(copy);
    path = ChannelPath();
    path.latency = 0.0123456;
    path.gainDb = -6;
    path.inverted = true;
    rows.push_back(Intact("delayed 12.3456 ms, -6 dB, inverted", path));
    path = ChannelPath();
    path.highPassHz = 100;
    rows.push_back(Intact("high-pass 100 Hz", path));
    path = ChannelPath();
    path.highPassHz = 300;
    path.lowPassHz = 3400;
    rows.push_back(Intact("telephone band 300-3 400 Hz", path));
    path = ChannelPath();
    path.lowPassHz = 8000;
    rows.push_back(Intact("low-pass 8 kHz", path));
    for (double ppm : {100.0, -20.0, 500.0}) {
        path = ChannelPath();
        path.driftPpm = ppm;
        rows.push_back(Intact("clock " + std::to_string(static_cast<int>(ppm)) + " ppm", path));
    }
    path = ChannelPath();
    path.noiseDb = -70;
    rows.push_back(Intact("noise at -70 dBFS", path));
    path = ChannelPath();
    path.codec = "mp3-128k";
    rows.push_back(Intact("MP3 at 128 kbit/s and back", path, true));
    path = ChannelPath();
    path.viaRate = 22050;
    rows.push_back(Intact("through 22 050 Hz and back", path, true));

    for (double ms : {1.0, 5.0, 200.0}) {
        rows.push_back(Faulty("dropout " + std::to_string(static_cast<int>(ms)) + " ms",
                              {Kind::kDropout, 0.4, ms}));
    }
    rows.push_back(Faulty("256 frames lost", {Kind::kSkip, 0.45, 256}, false));
    rows.push_back(Faulty("256 frames played twice", {Kind::kRepeat, 0.45, 256}, false));
    // Slips shorter than the latency track calls a jump, which the fitted pair tells.
    rows.push_back(Faulty("1 frame lost", {Kind::kSkip, 0.45, 1}, false));
    rows.push_back(Faulty("7 frames played twice", {Kind::kRepeat, 0.45, 7}, false));
    rows.push_back(Faulty("2 ms of garbage", {Kind::kGlitch, 0.5, 2}));
    rows.push_back(Faulty("3 ms byte-swapped", {Kind::kByteSwap, 0.5, 3}));
    rows.push_back(Faulty("click of 0.05", {Kind::kClick, 0.55, 0.05}));
    Row dead = Intact("channel 2 dead", ChannelPath());
    dead.path.map = {0, -1};
    dead.damaged = true;
    rows.push_back(dead);
    for (bool onEnd : {false, true}) {
        // Periodic material hides a gap of whole periods: only the verdict is asked there.
        Row next = Faulty(onEnd ? "play --next, the first file ending on a buffer's end"
                                : "play --next, the first file ending within a buffer",
                          {Kind::kDropout, 0.5, 5}, false);
        next.path.latency = 0;
        next.playedWithNext = true;
        next.endsOnBuffer = onEnd;
        rows.push_back(next);
    }
    Row early = Intact("stops 3 s early", ChannelPath());
    early.path.tailSeconds = -3;
    early.damaged = true;
    rows.push_back(early);
    return rows;
}

std::vector<Row> ExtendedRows() {
    std::vector<Row> rows;
    const char* const kCodecs[] = {"mp3-192k", "aac-256k", "vorbis-q8", "opus-160k"};
    for (const char* codec : kCodecs) {
        ChannelPath path;
        path.codec = codec;
        rows.push_back(Intact(std::string(codec) + " and back", path, true));
    }
    // Each clock alone, with each filter, and with one codec, the codecs taken in turn so that
    // each meets clocks fast and slow.
    int turn = 0;
    for (int ppm : {1, -1, 20, -20, 50, -50, 100, -100, 200, -200, 500, -500, 1000, -1000}) {
        char clock[32];
        std::snprintf(clock, sizeof clock, "clock %+d ppm", ppm);
        ChannelPath path;
        path.driftPpm = ppm;
        rows.push_back(Intact(clock, path));
        ChannelPath filtered = path;
        filtered.highPassHz = 100;
        rows.push_back(Intact(std::string(clock) + ", high-pass 100 Hz", filtered));
        filtered.highPassHz = 300;
        filtered.lowPassHz = 3400;
        rows.push_back(Intact(std::string(clock) + ", telephone band", filtered));
        ChannelPath coded = path;
        coded.codec = kCodecs[(turn + turn / 2) % 4];
        rows.push_back(Intact(std::string(clock) + ", " + coded.codec, coded, true));
        ++turn;
    }

    Row dead = Intact("channel 2 dead from 60%", ChannelPath());
    dead.path.changes = {{0.6, 1, -1}};
    dead.damaged = true;
    rows.push_back(dead);
    Row carries = Intact("channel 2 carries channel 1 from 60%", ChannelPath());
    carries.path.changes = {{0.6, 1, 0}};
    carries.damaged = true;
    rows.push_back(carries);
    // Channel 2 given channel 1 while SENT's two are the same, and its own after: no damage.
    Row mono = Intact("mono for 40%, then stereo", ChannelPath());
    mono.monoUntil = 0.4;
    mono.path.map = {0, 0};
    mono.path.changes = {{0.4, 1, 1}};
    rows.push_back(mono);

    for (double ms : {1.0, 10.0, 50.0, 100.0, 500.0}) {
        const std::string size = std::to_string(static_cast<int>(ms)) + " ms";
        rows.push_back(Faulty(size + " of other material spliced in", {Kind::kSplice, 0.5, ms}));
        Fault noise{Kind::kSplice, 0.5, ms};
        noise.noiseDb = -30;
        rows.push_back(Faulty(size + " of noise at -30 dBFS spliced in", noise));
    }
    Fault one{Kind::kSplice, 0.5, 50};
    one.channel = 1;
    rows.push_back(Faulty("50 ms of other material spliced into channel 2", one));
    for (double ms : {1.0, 3.0, 10.0, 30.0, 100.0, 300.0, 500.0}) {
        rows.push_back(Faulty("dropout " + std::to_string(static_cast<int>(ms)) + " ms",
                              {Kind::kDropout, 0.4, ms}));
    }
    for (double frames : {1.0, 2.0, 7.0, 31.0}) {
        const std::string size = std::to_string(static_cast<int>(frames));
        rows.push_back(Faulty(size + (frames == 1 ? " frame" : " frames") + " lost",
                              {Kind::kSkip, 0.45, frames}, false));
        rows.push_back(Faulty(size + (frames == 1 ? " frame" : " frames") + " played twice",
                              {Kind::kRepeat, 0.45, frames}, false));
    }
    return rows;
}

namespace {

// The material of the last pair made: every row of a table is made on the same material in turn,
// and making it again for each took most of the table's time.
const Audio& MadeOnce(Material material, uint32_t seed, double seconds) {
    static Material lastMaterial;
    static uint32_t lastSeed = 0;
    static double lastSeconds = -1;
    static Audio last;
    if (lastSeconds != seconds || lastSeed != seed || lastMaterial != material) {
        last = Make(material, seed, seconds);
        lastMaterial = material, lastSeed = seed, lastSeconds = seconds;
    }
    return last;
}

}  // namespace

Pair MakePair(const Row& row, Material material, uint32_t seed, double seconds) {
    Pair pair{row, material, seed, MadeOnce(material, seed, seconds), {}, {}};
    const double length = seconds;
    if (row.monoUntil > 0) {
        const size_t until =
            std::min(pair.sent.Frames(),
                     static_cast<size_t>(std::llround(row.monoUntil * length * pair.sent.rate)));
        std::copy(pair.sent.channels[0].begin(),
                  pair.sent.channels[0].begin() + static_cast<long>(until),
                  pair.sent.channels[1].begin());
        for (ChannelChange& change : pair.row.path.changes) {
            change.at = static_cast<double>(until) / pair.sent.rate;
        }
    }
    // The later kinds may sound in one channel alone, or far below -40 dBFS: there sound is
    // -40 dBFS, or 20 dB under the file's own level where that is lower, in any channel the
    // fault touches.
    const bool later = material >= Material::kVoices;
    double level = 1e-4;
    if (later) {
        double sum = 0;
        for (const std::vector<double>& x : pair.sent.channels) {
            sum += LevelOf(x, pair.sent.rate, 0, length);
        }
        level = std::min(level, sum / static_cast<double>(pair.sent.channels.size()) / 100);
    }
    auto sounds = [&](const Fault& fault, double t) {
        return later ? SoundAroundSome(pair.sent, fault, t, level)
                     : SoundAround(pair.sent, fault, t);
    };
    // Each fault where SENT has sound: the first such place from where the row puts it, or,
    // when a silence runs on to the end, the last before it.
    constexpr double kEnd = 0.05;
    for (Fault& fault : pair.row.path.faults) {
        const double from = fault.at * length;
        double t = from;
        while (t < length - kEnd && !sounds(fault, t)) t += 0.001;
        if (t >= length - kEnd) {
            for (t = from; t > kEnd && !sounds(fault, t);) t -= 0.001;
        }
        if (!sounds(fault, t)) {
            pair.why = "SENT has no sound to put the fault in";
            return pair;
        }
        fault.at = t;
        if (fault.kind == Kind::kSplice) {
            fault.withSeed = seed + 1000;
            if (fault.with == material) fault.with = Material::kPad;
        }
    }
    // Each change of channel where what the channel carried and what it carries after differ
    // in the 10 ms that follow, found as a fault's place is; where they differ nowhere, the
    // change does no harm.
    for (ChannelChange& change : pair.row.path.changes) {
        if (row.monoUntil > 0) break;
        const int before = pair.row.path.map[static_cast<size_t>(change.channel)];
        auto differs = [&](double t) {
            const size_t a = static_cast<size_t>(std::max(0.0, t * pair.sent.rate));
            const size_t b =
                std::min(pair.sent.Frames(), a + static_cast<size_t>(0.01 * pair.sent.rate));
            double sum = 0;
            for (size_t i = a; i < b; ++i) {
                const double was =
                    before < 0 ? 0 : pair.sent.channels[static_cast<size_t>(before)][i];
                const double is = change.source < 0
                                      ? 0
                                      : pair.sent.channels[static_cast<size_t>(change.source)][i];
                sum += (was - is) * (was - is);
            }
            return b > a && sum / static_cast<double>(b - a) > level;
        };
        const double from = change.at * length;
        double t = from;
        while (t < length - kEnd && !differs(t)) t += 0.001;
        if (t >= length - kEnd) {
            for (t = from; t > kEnd && !differs(t);) t -= 0.001;
        }
        if (differs(t)) {
            change.at = t;
        } else {
            change.at = from;
            pair.row.damaged = false;
        }
    }
    pair.periodic = material == Material::kSine || material == Material::kTones;
    if (later) {
        for (const Fault& fault : pair.row.path.faults) {
            pair.periodic = pair.periodic || PeriodicAround(pair.sent, fault.at);
        }
    }
    if (row.playedWithNext) {
        // The first file ends `rest` frames into its last buffer, on the buffers' grid, where
        // SENT has sound on both sides of the gap and does not repeat itself around it (what
        // moves by a period there cannot be told); the module leaves the rest of that buffer
        // silent, or the whole next one when the file fills its last.
        Fault& gap = pair.row.path.faults[0];
        const size_t n = kRoundTripBufferFrames;
        const size_t rest = row.endsOnBuffer ? 0 : 100;
        const size_t gapFrames = rest == 0 ? n : n - rest;
        gap.size = 1000.0 * static_cast<double>(gapFrames) / pair.sent.rate;
        auto split = static_cast<size_t>(std::ceil(gap.at * pair.sent.rate / n)) * n + rest;
        auto placeable = [&](size_t at) {
            const double t = static_cast<double>(at) / pair.sent.rate;
            return SoundAround(pair.sent, gap, t) && !PeriodicAround(pair.sent, t);
        };
        const size_t earliest = split;
        while (split + n < pair.sent.Frames() && !placeable(split)) split += n;
        if (split + n >= pair.sent.Frames()) {
            // Periodic wherever it sounds: the first place with sound on both sides, as
            // past SENT's last sound the gap would be no fault at all.
            split = earliest;
            auto sounds = [&](size_t at) {
                return SoundAround(pair.sent, gap, static_cast<double>(at) / pair.sent.rate);
            };
            while (split + n < pair.sent.Frames() && !sounds(split)) split += n;
            if (split + n >= pair.sent.Frames()) {
                pair.why = "SENT has no sound on both sides of any buffer's end";
                return pair;
            }
        }
        gap.at = static_cast<double>(split) / pair.sent.rate;
        pair.sent = Quantized(pair.sent);
        PlayedWithNext(pair.sent, split, pair.received, pair.why);
        return pair;
    }
    if (row.name == "bit-exact copy") {
        // Sample for sample, as the bus carries a 16-bit stream.
        pair.received = pair.sent;
        const size_t shift = static_cast<size_t>(std::llround(row.path.latency * pair.sent.rate));
        for (std::vector<double>& channel : pair.received.channels) {
            channel.insert(channel.begin(), shift, 0.0);
            channel.resize(channel.size() + shift, 0.0);
        }
        return pair;
    }
    Receive(pair.sent, pair.row.path, pair.received, pair.why);
    return pair;
}

Judgement Judge(const Pair& pair, int status, const nlohmann::json& report) {
    Judgement j;
    const Row& row = pair.row;
    j.saidDamaged = status == 1;
    if (status != 0 && status != 1) {
        j.wrong.push_back("status " + std::to_string(status));
    } else if (j.saidDamaged != row.damaged) {
        j.wrong.push_back(std::string("said ") + (j.saidDamaged ? "damaged" : "intact"));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    j.latencyError = j.driftError = j.gainError = nan;
    if (!report.is_object()) {
        j.right = j.wrong.empty();
        return j;
    }
    const ChannelPath& path = row.path;
    const bool plain =
        path.highPassHz == 0 && path.lowPassHz == 0 && path.codec.empty() && path.viaRate == 0;
    if (plain && report["latency_samples"].is_number()) {
        const double truth = path.latency * pair.sent.rate * (1 + path.driftPpm * 1e-6);
        j.latencyError = report["latency_samples"].get<double>() - truth;
        j.driftError = report["drift_ppm"].get<double>() - path.driftPpm;
        if (path.map[0] == 0) {
            j.gainError = report["channels"][0]["gain_db"].get<double>() - path.gainDb;
        }
    }
    if (pair.periodic && !row.placedOnPeriodic) {
        j.right = j.wrong.empty();
        return j;
    }
    // Every event reported must be one of the row's faults, in its place.
    struct Found {
        std::string kind;
        double start, length;  // ms; frames for a jump
        int channel;           // RECEIVED's, from 1; -1 for a jump, which is every channel's
        bool matched = false;
    };
    std::vector<Found> found;
    for (const char* list : {"dropouts", "glitches"}) {
        for (const nlohmann::json& e : report.value(list, nlohmann::json::array())) {
            found.push_back({e["kind"], e["start_ms"], e["length_ms"], e.value("channel", -1)});
        }
    }
    for (const nlohmann::json& e : report.value("timeline", nlohmann::json::array())) {
        found.push_back({e["kind"], e["start_ms"], e["frames"], -1});
    }
    for (const Fault& fault : path.faults) {
        const std::string kind = ReportedKind(fault.kind);
        const bool jump = fault.kind == Kind::kSkip || fault.kind == Kind::kRepeat;
        const double start = 1000 * fault.at;
        const double length = fault.kind == Kind::kClick ? 0 : fault.size;
        const double startTolerance = jump ? 1 : 0.5;
        const double lengthTolerance = 1;
        // Other sound spliced in is garbage, or where it is far quieter than SENT, a dropout.
        auto fits = [&](const std::string& k) {
            return k == kind || (fault.kind == Kind::kSplice && k == "dropout");
        };
        bool any = false;
        for (Found& f : found) {
            if (!fits(f.kind) || std::fabs(f.start - start) > startTolerance) continue;
            if (kind != "click" && std::fabs(f.length - length) > lengthTolerance) continue;
            f.matched = any = true;
            j.startErrors.push_back(f.start - start);
            if (kind != "click") j.lengthErrors.push_back(f.length - length);
        }
        if (!any) {
            std::string near;
            for (const Found& f : found) {
                if (fits(f.kind)) near = " (nearest " + std::to_string(f.start) + ")";
            }
            j.wrong.push_back("missed " + kind + " at " + std::to_string(start) + near);
        }
    }
    // A channel changed midway is damaged from there on: a glitch or a dropout on it must
    // begin within 50 ms of the change, and whatever else is found on it after is that damage.
    for (const ChannelChange& change : path.changes) {
        if (!row.damaged) break;
        const double start = 1000 * change.at;
        bool any = false;
        for (Found& f : found) {
            if (f.channel != change.channel + 1 || f.start < start - 50) continue;
            f.matched = true;
            if ((f.kind == "glitch" || f.kind == "dropout") && f.start <= start + 50) {
                any = true;
                j.startErrors.push_back(f.start - start);
            }
        }
        if (!any) {
            j.wrong.push_back("missed the change of channel " + std::to_string(change.channel + 1) +
                              " at " + std::to_string(start));
        }
    }
    size_t extra = 0;
    std::string first;
    for (const Found& f : found) {
        if (f.matched) continue;
        if (extra++ == 0) first = f.kind + " at " + std::to_string(f.start);
    }
    if (extra > 0) j.wrong.push_back(std::to_string(extra) + " events not made, first " + first);
    j.right = j.wrong.empty();
    return j;
}

}  // namespace pairs
