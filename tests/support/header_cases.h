// WAV headers as other programs write them, right and wrong, with what the module's header check
// answers for each on a stereo stream. One table, run at both levels: by the unit tests through
// the check itself, by the module tests through the real module.
#pragma once

#include <cstdint>
#include <vector>

#include "wav_builder.h"

namespace header_cases {

using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::WavFields;

// Which of the module's rejection lines a header gets.
enum class Rejection {
    kNone,
    kRiffHeader,
    kFmtChunk,
    kFmtLayout,
    kIncompleteChunk,
    kDataChunk,
    kChannels
};

// The text of a rejection, from the texts of one level in the enum's order, null for kNone:
// TextOf(rejection, {nullptr, riffHeader, fmtChunk, fmtLayout, incompleteChunk, dataChunk,
// channels}).
inline const char* TextOf(Rejection rejection, const char* const (&texts)[7]) {
    return texts[static_cast<int>(rejection)];
}

struct HeaderCase {
    const char* what;
    Bytes bytes;
    Rejection rejection;
    uint32_t dataOffset;  // of an accepted header: where the first sample stands
};

inline WavFields Stereo() {
    WavFields fields;
    fields.samples = fixtures::Ramp(64);
    return fields;
}

template <typename Change>
Bytes Wav(Change change) {
    return fixtures::BuildWav(fixtures::With(Stereo(), change));
}

inline Bytes Cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

inline Chunk List(uint32_t size, Bytes body) {
    return {"LIST", size, body};
}

inline const std::vector<HeaderCase>& Cases() {
    using R = Rejection;
    static const std::vector<HeaderCase> cases = {
        {"plain", fixtures::BuildWav(Stereo()), R::kNone, 44},
        {"fmt 16", Wav([](WavFields& s) { s.fmtSize = 16; }), R::kNone, 44},
        {"fmt 18", Wav([](WavFields& s) { s.fmtSize = 18; }), R::kNone, 46},
        {"fmt 40", Wav([](WavFields& s) { s.fmtSize = 40; }), R::kNone, 68},
        {"fmt 0", Wav([](WavFields& s) { s.fmtSize = 0; }), R::kFmtLayout, 0},
        {"fmt 14", Wav([](WavFields& s) { s.fmtSize = 14; }), R::kFmtLayout, 0},
        {"fmt 17", Wav([](WavFields& s) { s.fmtSize = 17; }), R::kFmtLayout, 0},
        {"fmt 20", Wav([](WavFields& s) { s.fmtSize = 20; }), R::kFmtLayout, 0},
        {"one chunk before data",
         Wav([](WavFields& s) { s.chunksBeforeData = {List(10, fixtures::Ramp(10))}; }), R::kNone,
         62},
        {"22050 Hz", Wav([](WavFields& s) { s.sampleRate = 22050; }), R::kNone, 44},
        {"empty", Bytes{}, R::kRiffHeader, 0},
        {"not RIFF", Wav([](WavFields& s) { s.riff = "RIFX"; }), R::kRiffHeader, 0},
        {"not WAVE", Wav([](WavFields& s) { s.wave = "AVI "; }), R::kRiffHeader, 0},
        {"cut in fmt", Cut(fixtures::BuildWav(Stereo()), 35), R::kFmtChunk, 0},
        {"no fmt id", Wav([](WavFields& s) { s.fmtId = "junk"; }), R::kFmtChunk, 0},
        {"float", Wav([](WavFields& s) { s.formatTag = 3; }), R::kFmtChunk, 0},
        {"extensible", Wav([](WavFields& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
         }),
         R::kFmtChunk, 0},
        {"24 bits", Wav([](WavFields& s) { s.bitsPerSample = 24; }), R::kFmtChunk, 0},
        {"cut after fmt", Cut(fixtures::BuildWav(Stereo()), 40), R::kIncompleteChunk, 0},
        {"two chunks before data", Wav([](WavFields& s) {
             s.chunksBeforeData = {List(4, fixtures::Ramp(4)), List(4, fixtures::Ramp(4))};
         }),
         R::kDataChunk, 0},
        {"odd chunk with pad byte", Wav([](WavFields& s) {
             s.chunksBeforeData = {List(3, {1, 2, 3, 0})};
         }),
         R::kDataChunk, 0},
        {"odd chunk without pad byte", Wav([](WavFields& s) {
             s.chunksBeforeData = {List(3, {1, 2, 3})};
         }),
         R::kNone, 55},
        {"chunk size 2^31", Wav([](WavFields& s) { s.chunksBeforeData = {List(0x80000000u, {})}; }),
         R::kDataChunk, 0},
        {"chunk size 0xFFFFFFF8",
         Wav([](WavFields& s) { s.chunksBeforeData = {List(0xFFFFFFF8u, {})}; }), R::kDataChunk, 0},
        {"chunk beyond the file",
         Wav([](WavFields& s) { s.chunksBeforeData = {List(0x7FFFF000u, {})}; }), R::kDataChunk, 0},
        {"data size 0", Wav([](WavFields& s) { s.dataSize = 0; }), R::kNone, 44},
        {"data size odd", Wav([](WavFields& s) { s.dataSize = 15; }), R::kNone, 44},
        {"data size 0x7FFFF000", Wav([](WavFields& s) { s.dataSize = 0x7FFFF000; }), R::kNone, 44},
        {"data size 0xFFFFFFFF", Wav([](WavFields& s) { s.dataSize = 0xFFFFFFFF; }), R::kNone, 44},
        {"data size beyond the file", Wav([](WavFields& s) { s.dataSize = 1000; }), R::kNone, 44},
        {"mono in a stereo stream", Wav([](WavFields& s) { s.channels = 1; }), R::kChannels, 0},
        {"no channels", Wav([](WavFields& s) { s.channels = 0; }), R::kChannels, 0},
    };
    return cases;
}

}  // namespace header_cases
