// The pairs compare is judged on: each row a channel path (tests/pairs/channel_path.h) with the
// verdict it must get and the events it must report, made on every material and seed. A row's
// faults are placed where SENT has sound, so that what RECEIVED lost can be told.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "channel_path.h"
#include "material.h"

namespace pairs {

struct Row {
    std::string name;
    ChannelPath path;
    bool damaged = false;
    bool outsideTools = false;  // needs sox or ffmpeg
    // Placed on periodic material (a steady sine, tones) only as far as the verdict goes: what a
    // period hides cannot be placed.
    bool placedOnPeriodic = true;
    std::vector<std::string> options;  // compare's, beyond --json
    // RECEIVED is SENT played through the module in two files, the second with `play --next`,
    // the first ending on a buffer's end or within one; its one fault is the gap that leaves.
    bool playedWithNext = false;
    bool endsOnBuffer = false;
    // SENT's channels the same up to this fraction of the file, as a mono intro before stereo.
    double monoUntil = 0;
};

std::vector<Row> Rows();

// More rows, for the table program: clocks from 1 to 1 000 ppm either way, alone, filtered and
// through more codecs; channels that change midway; splices; dropouts from 1 to 500 ms; slips
// of a few frames.
std::vector<Row> ExtendedRows();

struct Pair {
    Row row;
    Material material;
    uint32_t seed;
    Audio sent, received;
    std::string why;  // why it could not be made; empty when it was
    // SENT repeats itself where the faults are (or is a sine or tones throughout), so that a row
    // not placed on periodic material is judged on its verdict alone.
    bool periodic = false;
};

// The row on the material: its faults and changes of channel moved to where SENT has sound, at
// the fraction of the file each gives in `at`. A change that makes no difference anywhere, as
// a channel given another that carries the same, leaves the row intact.
Pair MakePair(const Row& row, Material material, uint32_t seed, double seconds);

struct Judgement {
    bool saidDamaged = false;
    bool right = false;              // verdict and events as the truth has them
    std::vector<std::string> wrong;  // what differs
    // The figures' errors, where the truth knows them (NaN where not).
    double latencyError = 0;           // samples
    double driftError = 0;             // ppm
    double gainError = 0;              // dB
    std::vector<double> startErrors;   // ms, one per event found
    std::vector<double> lengthErrors;  // ms (frames for skips and repeats)
};

// `report` is compare's JSON; `status` its exit status.
Judgement Judge(const Pair& pair, int status, const nlohmann::json& report);

}  // namespace pairs
