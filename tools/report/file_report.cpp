/*
 * Collects the facts about one file in a FileReport and picks the checks that suit its container.
 * InspectFile opens the file and passes it to InspectBytes, which reads the header, measures the
 * samples where there are frames to decode, and then calls the functions of report/findings.h,
 * which read the report and append to it. The order matters: layout, encoding and levels must be
 * in place before the findings are drawn, and the fix line comes last because it takes the
 * fixRate, fixChannels and fixMap they set.
 */
#include "report/file_report.h"

#include <vector>

#include "formats/input_file.h"
#include "report/findings.h"
#include "report/mend_lines.h"
#include "signal/sample_converter.h"

namespace tool {
namespace {

// Streams every whole frame through the meter, as 16-bit samples.
void Measure(ByteSource& file, FileReport& report) {
    const AudioFile& audio = report.audio;
    ConversionPlan asStored;
    // Dither would add noise of its own to the levels and to the silence at either end.
    asStored.dither = false;
    SampleConverter converter(audio, asStored);
    LevelMeter meter(static_cast<uint16_t>(audio.channels));
    // The size the file had when its header was read, which the samples must still fill.
    if (!converter.Run(file, meter)) {
        report.readError =
            "the file changed while it was read: it no longer holds the samples its header "
            "and its size said when it was opened";
    }
    // At 8000 Hz a frame lasts 0.125 ms, so 4000 quiet frames at the start give a leadMs of 500.
    // The figures are filled in even when readError was set above.
    double msPerFrame = 1000.0 / audio.sampleRate;
    report.measured = true;
    report.levels = meter.Figures();
    report.leadMs = static_cast<double>(meter.LeadFrames()) * msPerFrame;
    report.trailMs = static_cast<double>(meter.TrailFrames()) * msPerFrame;
    report.clicks = meter.Clicks();
}

}  // namespace

FileReport InspectFile(const std::string& file, long bandwidth, host::ChannelRate channelRate) {
    InputFile input;
    if (input.Open(file)) return InspectBytes(file, input, bandwidth, channelRate);
    FileReport report;
    report.file = file;
    report.bandwidth = bandwidth;
    report.channelRate = channelRate;
    report.wavName = IsWavName(file);
    report.directory = IsDirectory(file);
    report.openError = input.Error();
    return report;
}

FileReport InspectBytes(const std::string& file, ByteSource& input, long bandwidth,
                        host::ChannelRate channelRate) {
    FileReport report;
    report.file = file;
    report.bandwidth = bandwidth;
    report.channelRate = channelRate;
    report.wavName = IsWavName(file);
    report.readable = ReadAudioFile(input, report.audio);
    // With no readable header the report goes back without findings, and readable stays false to
    // tell the caller why.
    if (!report.readable) return report;
    const AudioFile& audio = report.audio;
    report.layout = audio.wav;
    report.encoding = audio.encoding;
    // Compressed and unknown files are never decodable, so never measured.
    const bool measurable = audio.Decodable() && audio.Frames() > 0;
    if (measurable) Measure(input, report);
    if (audio.container == Container::kCompressed) {
        CompressedFindings(report);
    } else if (audio.container == Container::kWav && !report.wavName) {
        // The module streams it raw, its header and all.
        RawFindings(report);
    } else if (audio.container == Container::kUnknown) {
        if (report.wavName) {
            AddFinding(report, "not-riff",
                       "the name ends in .wav but the file has no RIFF/WAVE header", false);
        } else {
            RawFindings(report);
        }
    } else {
        const bool wav = audio.container == Container::kWav;
        if (!wav) ContainerFindings(report);
        if (!audio.damage.empty()) {
            AddFinding(report, "damaged-header", audio.damage, audio.Decodable());
        }
        if (!wav) {
            ChannelFindings(report);
            LevelFindings(report);
        } else if (report.layout.hasFormat) {
            // The format checks need a fmt chunk and the data checks a data chunk as well; a file
            // without them is left with its header damage.
            FormatFindings(report);
            if (report.layout.hasData) DataFindings(report);
        }
    }
    // A raw file is samples from its first byte; any other file that decodes has its frames.
    const bool empty = audio.container == Container::kUnknown
                           ? report.layout.fileSize == 0
                           : audio.Decodable() && audio.Frames() == 0;
    if (empty) {
        AddFinding(report, "no-samples", "no samples: the module has nothing to play", false);
    }
    for (const Finding& finding : report.findings) {
        // One fixable finding is enough, since a single line mends them all. Requiring measurable
        // also keeps the line CompressedFindings may already have stored in report.fix from being
        // overwritten.
        if (finding.fixable && measurable) {
            report.fix = FixLine(file, report.fixRate, report.fixChannels, report.fixMap);
            break;
        }
    }
    return report;
}

}  // namespace tool
