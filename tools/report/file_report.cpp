#include "report/file_report.h"

#include <vector>

#include "report/findings.h"
#include "report/mend_lines.h"
#include "wav/input_file.h"

namespace tool {
namespace {

// Streams the data chunk's whole frames through the meter, about 64 KiB at a time.
void Measure(ByteSource& file, FileReport& report) {
    const WavLayout& layout = report.layout;
    LevelMeter meter(layout.channels);
    const size_t frameBytes = layout.FrameBytes();
    // No larger than the file needs: most files checked are short prompts.
    const uint64_t most = 64 * 1024 / frameBytes + 1;
    const size_t framesPerBlock =
        static_cast<size_t>(layout.Frames() < most ? layout.Frames() : most);
    std::vector<int16_t> samples(framesPerBlock * layout.channels);
    if (!file.Seek(layout.dataOffset)) return;
    for (uint64_t left = layout.Frames(); left > 0;) {
        size_t frames = left < framesPerBlock ? static_cast<size_t>(left) : framesPerBlock;
        // The file's samples are little-endian, as both targets are.
        size_t got = file.Read(samples.data(), frames * frameBytes) / frameBytes;
        if (got == 0) break;
        meter.AddFrames(samples.data(), got);
        left -= got;
    }
    double msPerFrame = layout.sampleRate > 0 ? 1000.0 / layout.sampleRate : 0;
    report.measured = true;
    report.levels = meter.Figures();
    report.leadMs = static_cast<double>(meter.LeadFrames()) * msPerFrame;
    report.trailMs = static_cast<double>(meter.TrailFrames()) * msPerFrame;
    report.clicks = meter.Clicks();
}

}  // namespace

FileReport InspectFile(const std::string& file, long bandwidth, long channelRate) {
    InputFile input;
    if (input.Open(file)) return InspectBytes(file, input, bandwidth, channelRate);
    FileReport report;
    report.file = file;
    report.bandwidth = bandwidth;
    report.channelRate = channelRate;
    report.wavName = IsWavName(file);
    report.directory = IsDirectory(file);
    if (report.directory) {
        AddFinding(report, "directory", "a directory, not a file: name the files in it", false);
    }
    return report;
}

FileReport InspectBytes(const std::string& file, ByteSource& input, long bandwidth,
                        long channelRate) {
    FileReport report;
    report.file = file;
    report.bandwidth = bandwidth;
    report.channelRate = channelRate;
    report.wavName = IsWavName(file);
    report.readable = ReadWavLayout(input, report.layout);
    if (!report.readable) return report;
    const WavLayout& layout = report.layout;
    report.encoding = EncodingOf(layout);
    if (!report.wavName) {
        RawFindings(report);
    } else if (!layout.riff) {
        AddFinding(report, "not-riff", "the name ends in .wav but the file has no RIFF/WAVE header",
                   false);
    } else {
        if (!layout.damage.empty()) {
            AddFinding(report, "damaged-header", layout.damage, layout.hasFormat && layout.hasData);
        }
        if (layout.hasFormat) {
            if (layout.hasData && report.encoding == SampleEncoding::kSigned16) {
                Measure(input, report);
            }
            FormatFindings(report);
            if (layout.hasData) DataFindings(report);
        }
    }
    bool mendable = layout.riff && layout.hasFormat && layout.hasData &&
                    report.encoding != SampleEncoding::kUnsupported;
    for (const Finding& finding : report.findings) {
        if (finding.fixable && mendable) {
            report.fix = FixLine(file);
            break;
        }
    }
    return report;
}

}  // namespace tool
