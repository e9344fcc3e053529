// The tool's own WAV reading, as `check` and `fix` use it, on arbitrary bytes: it reads only
// within the file, whatever the headers claim, and its report renders as text and JSON.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "fixture_files.h"
#include "fuzz_support.h"
#include "report/file_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fixtures::TempDir dir;
    static const std::string path = dir.Path() + "f.wav";
    fixtures::WriteFile(path, fixtures::Bytes(data, data + size));
    tool::FileReport report = tool::InspectFile(path, 4, 48000);
    const tool::WavLayout& layout = report.layout;
    Require(report.readable, "a file that exists is read");
    Require(layout.fileSize == size, "the size is the file's");
    Require(layout.DataBytes() <= layout.Streamed() && layout.Streamed() <= size,
            "the data lies within the file");
    Require(layout.Frames() * layout.FrameBytes() <= layout.DataBytes(),
            "whole frames lie within the data");
    for (const tool::ChunkInfo& chunk : layout.chunks) {
        Require(chunk.offset + 8 <= size, "every chunk header lies within the file");
    }
    if (!report.fix.empty()) {
        Require(layout.hasFormat && layout.hasData, "a fix is offered for a file it can read");
    }
    tool::ReportText(report);
    Require(nlohmann::json::parse(tool::ReportJson({report})).size() == 1, "the JSON parses back");
    return 0;
}
