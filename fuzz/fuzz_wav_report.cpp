// The tool's own reading of audio files (WAV, AIFF, AIFF-C, AU, W64, CAF, compressed signatures)
// and its report, as `check` and `fix` use them, on arbitrary bytes read from memory through the
// same code that reads files: it reads only within the bytes, whatever the headers claim, the
// samples it decodes convert to the frames it says, and the report renders as text and as JSON
// that parses back. No module is loaded: what the module says is asked apart.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "formats/byte_source.h"
#include "fuzz_support.h"
#include "report/check_report.h"
#include "report/file_report.h"
#include "signal/sample_converter.h"

// A run makes about a hundred small allocations. AddressSanitizer would record the stack of each,
// a tenth of every run: a finding is shown without where its memory was allocated (run it again
// with ASAN_OPTIONS=malloc_context_size=30 to see that). Its quarantine keeps freed memory from
// reuse for about a thousand runs, not the default's ten thousand, which cost page faults on
// memory always new; a use after free within a run is caught all the same.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=0:quarantine_size_mb=16";
}

namespace {

struct FrameCounter : tool::FrameSink {
    void Frames(const int16_t*, size_t count) override { frames += count; }
    uint64_t frames = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tool::MemoryBytes bytes(data, size);
    tool::FileReport report = tool::InspectBytes("f.wav", bytes, 4, host::ChannelRate());
    const tool::WavLayout& layout = report.layout;
    Require(report.readable, "bytes are read");
    Require(layout.fileSize == size, "the size is the file's");
    Require(layout.DataBytes() <= layout.Streamed() && layout.Streamed() <= size,
            "the data lies within the file");
    Require(layout.Frames() * layout.FrameBytes() <= layout.DataBytes(),
            "whole frames lie within the data");
    for (const tool::ChunkInfo& chunk : layout.chunks) {
        Require(chunk.offset + 8 <= size, "every chunk header lies within the file");
    }
    const tool::AudioFile& audio = report.audio;
    Require(audio.dataOffset + audio.dataBytes <= size || audio.dataBytes == 0,
            "the samples lie within the file");
    Require(audio.Frames() * audio.FrameBytes() <= audio.dataBytes,
            "whole frames lie within the samples");
    // Compressed audio is fixed after ffmpeg decodes it; any other fix is for a file it reads.
    if (!report.fix.empty() && report.ffmpeg.empty()) {
        Require(audio.Decodable() && audio.Frames() > 0, "a fix is offered for a file it can read");
    }
    if (audio.Decodable()) {
        // Mapped onto a stereo stream as fix maps it, at the file's own rate: the resampler has
        // tests of its own, and designing its filter each run would be most of the run.
        tool::ConversionPlan plan;
        std::string why;
        if (!tool::ChannelMapFor(audio.channels, 2, plan.map, why))
            plan.map = tool::SameChannels(2);
        tool::SampleConverter converter(audio, plan);
        FrameCounter counter;
        converter.Run(bytes, counter);
        Require(counter.frames == converter.OutputFrames(), "every frame is converted");
    }
    std::vector<tool::CheckedFile> checked(1);
    tool::ReportText(report, checked[0].module);
    checked[0].file = std::move(report);
    // Parsed without building the document: whether it parses is the property.
    Require(nlohmann::json::accept(tool::ReportJson(checked)), "the JSON parses back");
    return 0;
}
