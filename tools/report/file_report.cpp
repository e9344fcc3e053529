#include "report/file_report.h"

#include <vector>

#include "formats/input_file.h"
#include "formats/other_formats.h"
#include "report/findings.h"
#include "report/mend_lines.h"
#include "report/withheld_lines.h"
#include "signal/sample_converter.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Streams every whole frame of `audio` through the meter, as 16-bit samples.
void Measure(ByteSource& file, const AudioFile& audio, FileReport& report) {
    ConversionPlan asStored;
    asStored.dither = false;
    SampleConverter converter(audio, asStored);
    LevelMeter meter(static_cast<uint16_t>(audio.channels));
    // The size the file had when its header was read, which the samples must still fill.
    if (!converter.Run(file, meter)) {
        report.readError =
            "the file changed while it was read: it no longer holds the samples its header "
            "and its size said when it was opened";
    }
    double msPerFrame = 1000.0 / audio.sampleRate;
    report.measured = true;
    report.levels = meter.Figures();
    report.leadMs = static_cast<double>(meter.LeadFrames()) * msPerFrame;
    report.trailMs = static_cast<double>(meter.TrailFrames()) * msPerFrame;
    report.clicks = meter.Clicks();
}

// Raw data as the channel plays it: big-endian 16-bit samples, the stream's channels at its rate.
// Nothing in the bytes says otherwise, nor whether they are audio at all, and the report says so.
void InspectRaw(ByteSource& input, FileReport& report) {
    const std::string unknown =
        "raw data says nothing of its rate, its channels or its byte order, nor whether it is "
        "audio at all";
    if (input.Size() == 0) return;  // no samples, which a finding says
    report.otherFormat = OtherFormat(input);
    if (report.bandwidth % 2 != 0 || report.bandwidth / 2 > static_cast<long>(kMostChannels)) {
        report.rawNote = unknown + "; a stream of bandwidth " + std::to_string(report.bandwidth) +
                         " carries no whole number of 16-bit channels, so nothing is measured";
        return;
    }
    AudioFile raw;
    raw.encoding = SampleEncoding::kSigned16;
    raw.bigEndian = true;
    raw.channels = static_cast<uint32_t>(report.bandwidth / 2);
    raw.sampleRate = static_cast<double>(report.channelRate.Hz());
    raw.dataBytes = input.Size();
    const double seconds = static_cast<double>(raw.Frames()) / raw.sampleRate;
    report.rawNote = unknown + ": the figures take it as the channel plays it, " +
                     Counted(raw.channels, "channel") + " of big-endian 16-bit samples at " +
                     report.channelRate.Words() + " (" + Counted(raw.Frames(), "frame") +
                     Printed(", %.3f s)", seconds);
    if (raw.Frames() > 0) Measure(input, raw, report);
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
    if (!report.readable) return report;
    const AudioFile& audio = report.audio;
    report.layout = audio.wav;
    report.encoding = audio.encoding;
    // Compressed and unknown files are never decodable, so never measured.
    const bool measurable = audio.Decodable() && audio.Frames() > 0;
    if (measurable) Measure(input, audio, report);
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
            InspectRaw(input, report);
            RawFindings(report);
            LevelFindings(report);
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
        if (finding.fixable && measurable) {
            report.fix = FixLine(file, report.fixRate, report.fixChannels, report.fixMap);
            break;
        }
    }
    WithholdLines(report);
    return report;
}

}  // namespace tool
