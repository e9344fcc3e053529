// The WAV header check on arbitrary bytes, with any bandwidth and selector.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "stream/wav_header.h"

namespace {

const char* const kTexts[] = {sonaq::kRiffHeaderText, sonaq::kFmtChunkText,
                              sonaq::kFmtLayoutText,  sonaq::kIncompleteChunkText,
                              sonaq::kDataChunkText,  sonaq::kChannelsText};

struct Outcome {
    sonaq::WavHeaderCheck check;
    long position;
};

Outcome Check(const uint8_t* bytes, size_t size, uint32_t bandwidth, int32_t selector) {
    // fmemopen refuses a zero size; an empty file is one unread byte away.
    static uint8_t empty = 0;
    std::FILE* file =
        fmemopen(size > 0 ? const_cast<uint8_t*>(bytes) : &empty, size > 0 ? size : 1, "rb");
    Require(file != nullptr, "fmemopen");
    if (size == 0) std::fgetc(file);
    // The module's file input is the C runtime's, so a memory stream stands in for a file.
    auto* input = reinterpret_cast<sonaq::platform::File*>(file);
    Outcome outcome{sonaq::CheckWavHeader(input, bandwidth, selector), std::ftell(file)};
    std::fclose(file);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint32_t bandwidth = data[0] % 9;
    int32_t selector = static_cast<int32_t>(data[1] % 3);
    const uint8_t* bytes = data + 2;
    size_t length = size - 2;

    Outcome first = Check(bytes, length, bandwidth, selector);
    Outcome second = Check(bytes, length, bandwidth, selector);
    Require(first.check.failure == second.check.failure &&
                first.check.dataOffset == second.check.dataOffset &&
                first.check.sampleRateMismatch == second.check.sampleRateMismatch,
            "the same bytes give the same answer");
    if (first.check.failure == nullptr) {
        Require(
            first.check.dataOffset >= 44 && static_cast<size_t>(first.check.dataOffset) <= length,
            "an accepted file's first sample lies inside it");
        Require(first.position == first.check.dataOffset, "the file stands at the first sample");
    } else {
        bool known = false;
        for (const char* text : kTexts) known = known || first.check.failure == text;
        Require(known, "a rejection carries one of the texts");
    }
    return 0;
}
