// The report as `check` prints it for people, after the module's own lines.
#include <cmath>

#include "module/call_words.h"
#include "report/check_report.h"
#include "util/text_format.h"

namespace tool {
namespace {

std::string Level(double dbfs) {
    return std::isinf(dbfs) ? std::string("-inf") : Printed("%.2f", dbfs);
}

std::string FormatLine(const FileReport& report) {
    const WavLayout& layout = report.layout;
    double seconds =
        layout.sampleRate > 0 ? static_cast<double>(layout.Frames()) / layout.sampleRate : 0;
    std::string tag = layout.formatTag == kFormatExtensible
                          ? Printed("extensible, sub-format %u", layout.subFormat)
                          : Printed("tag %u", layout.formatTag);
    return Printed("%s (%s), %u channels, %u Hz, %u bits, %llu frames, %.3f s",
                   EncodingName(report.encoding), tag.c_str(), layout.channels, layout.sampleRate,
                   layout.bitsPerSample, static_cast<unsigned long long>(layout.Frames()), seconds);
}

}  // namespace

std::string ReportText(const FileReport& report, const ModuleAnswer& module) {
    std::string text = report.file + " (bandwidth " + std::to_string(report.bandwidth) + ", " +
                       std::to_string(report.channelRate) + " Hz)\n";
    for (const host::CallRecord& call : module.calls) {
        text += "  module: " + DescribeCall(call) + "\n";
    }
    const WavLayout& layout = report.layout;
    if (report.readable && layout.riff) {
        if (layout.hasFormat) text += "  format: " + FormatLine(report) + "\n";
        std::string chunks;
        for (const ChunkInfo& chunk : layout.chunks) {
            chunks +=
                Printed("%s'%s' at %llu (%u bytes)", chunks.empty() ? "" : ", ", chunk.id.c_str(),
                        static_cast<unsigned long long>(chunk.offset), chunk.size);
        }
        text += "  chunks: " + chunks + "\n";
    }
    if (report.measured) {
        for (size_t i = 0; i < report.levels.size(); ++i) {
            const ChannelFigures& channel = report.levels[i];
            text +=
                Printed("  levels: channel %u: peak %s dBFS, RMS %s dBFS, %llu clipped, DC %+.5f\n",
                        static_cast<unsigned>(i + 1), Level(channel.peakDbfs).c_str(),
                        Level(channel.rmsDbfs).c_str(),
                        static_cast<unsigned long long>(channel.clipped), channel.dc);
        }
        text += Printed("  silence: %.1f ms at the start, %.1f ms at the end (below -60 dBFS)\n",
                        report.leadMs, report.trailMs);
        std::string steps;
        for (size_t i = 0; i < report.levels.size(); ++i) {
            steps += Printed("%s%.4f", i == 0 ? "" : ", ", report.levels[i].seamStep);
        }
        text += "  seam:   last to first frame steps by " + steps + " of full scale" +
                (report.clicks ? ": a loop will click" : "") + "\n";
    }
    for (const Finding& finding : report.findings) {
        text += "  note:   " + finding.text + "\n";
    }
    if (!report.fix.empty()) text += "  fix:    " + report.fix + "\n";
    if (!report.sox.empty()) text += "  resample with sox: " + report.sox + "\n";
    text += std::string("  ") + (module.accepted ? "accepted" : "REJECTED") + "\n";
    return text;
}

}  // namespace tool
