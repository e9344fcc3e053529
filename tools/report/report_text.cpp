// The report as `check` prints it for people, after the module's own lines.
#include <cmath>
#include <vector>

#include "module/call_words.h"
#include "report/check_report.h"
#include "report/verdict.h"
#include "util/text_format.h"

namespace tool {
namespace {

// A silent channel's level is -infinity, which printf may spell as -inf or -infinity depending on
// the platform, so the word is fixed here. Other levels get two decimals: -3.0103 reads -3.01.
std::string Level(double dbfs) {
    return std::isinf(dbfs) ? std::string("-inf") : Printed("%.2f", dbfs);
}

std::string FormatLine(const FileReport& report) {
    const WavLayout& layout = report.layout;
    // The cast makes this a floating-point division, which keeps the fraction: 66150 frames at
    // 44100 Hz give 1.500 s. A rate of 0 gives 0 s.
    double seconds =
        layout.sampleRate > 0 ? static_cast<double>(layout.Frames()) / layout.sampleRate : 0;
    std::string tag = layout.formatTag == kFormatExtensible
                          ? Printed("extensible, sub-format %u", layout.subFormat)
                          : Printed("tag %u", layout.formatTag);
    // Where the audio is compressed, its name takes the place of the encoding's. The strings made
    // in the argument list live until Printed has returned, so their c_str() pointers hold for the
    // call.
    return Printed("%s (%s), %s, %s, %u bits, %s, %.3f s",
                   report.audio.compressed.empty() ? EncodingName(report.encoding)
                                                   : report.audio.compressed.c_str(),
                   tag.c_str(), Counted(layout.channels, "channel").c_str(),
                   Hz(layout.sampleRate).c_str(), layout.bitsPerSample,
                   Counted(layout.Frames(), "frame").c_str(), seconds);
}

// Any other container's format, in the same words.
std::string ContainerLine(const FileReport& report) {
    // Reads report.audio, not the WAV layout FormatLine uses. The container's name comes first,
    // and the coding stands in brackets where a WAV file has its tag.
    const AudioFile& audio = report.audio;
    double seconds =
        audio.sampleRate > 0 ? static_cast<double>(audio.Frames()) / audio.sampleRate : 0;
    return Printed("%s, %s (%s), %s, %s, %s, %.3f s", ContainerName(audio.container),
                   EncodingName(audio.encoding), audio.coding.c_str(),
                   Counted(audio.channels, "channel").c_str(), Hz(audio.sampleRate).c_str(),
                   Counted(audio.Frames(), "frame").c_str(), seconds);
}

}  // namespace

// Builds the text from top to bottom: the module's calls, the format and chunks, the measured
// figures, the findings, the commands that mend the file, and the verdict last. Parts with nothing
// to say are left out, and every line ends in a newline, so reports can be joined as they are.
std::string ReportText(const FileReport& report, const ModuleAnswer& module, bool strict) {
    std::string text = report.file + " (bandwidth " + std::to_string(report.bandwidth) + ", " +
                       report.channelRate.Words() + ")\n";
    for (const host::CallRecord& call : module.Calls()) {
        text += "  module: " + DescribeCall(call) + "\n";
    }
    const WavLayout& layout = report.layout;
    const AudioFile& audio = report.audio;
    std::vector<ChunkInfo> chunks;
    // RIFF is tested before the container, so compressed audio inside a WAV file still gets the
    // full format line and its chunks. Without a format chunk only the chunks are listed.
    if (report.readable && layout.riff) {
        if (layout.hasFormat) {
            text += "  format: " + std::string(layout.rf64 ? "RF64, " : "") +
                    (layout.bigEndian ? "RIFX (big-endian), " : "") + FormatLine(report) + "\n";
        }
        chunks = layout.chunks;
    } else if (audio.container == Container::kCompressed) {
        text += "  format: " + audio.compressed + " (compressed)\n";
    } else if (audio.container != Container::kUnknown) {
        text += "  format: " + ContainerLine(report) + "\n";
        chunks = audio.chunks;
    }
    // A readable RIFF file gets this line whatever its list holds, other containers only when they
    // have chunks. Compressed and unknown files outside RIFF leave the list empty and get none.
    if (!chunks.empty() || (report.readable && layout.riff)) {
        std::string list;
        for (const ChunkInfo& chunk : chunks) {
            list += Printed("%s'%s' at %s (%s)", list.empty() ? "" : ", ", chunk.id.c_str(),
                            Grouped(chunk.offset).c_str(), Counted(chunk.size, "byte").c_str());
        }
        if (report.layout.unlistedChunks > 0) {
            list += ", and " + Counted(report.layout.unlistedChunks, "chunk") + " more";
        }
        text += "  chunks: " + list + "\n";
    }
    if (!report.rawNote.empty()) text += "  raw:    " + report.rawNote + "\n";
    if (report.measured) {
        for (size_t i = 0; i < report.levels.size(); ++i) {
            const ChannelFigures& channel = report.levels[i];
            // The cast matters: %u reads an unsigned int, and a size_t passed through variable
            // arguments may be wider.
            text += Printed("  levels: channel %u: peak %s dBFS, RMS %s dBFS, %s clipped, DC %s\n",
                            static_cast<unsigned>(i + 1), Level(channel.peakDbfs).c_str(),
                            Level(channel.rmsDbfs).c_str(), Grouped(channel.clipped).c_str(),
                            Fixed(channel.dc, 5, true).c_str());
        }
        text += Printed("  silence: %.1f ms at the start, %.1f ms at the end (below -60 dBFS)\n",
                        report.leadMs, report.trailMs);
        std::string steps;
        for (size_t i = 0; i < report.levels.size(); ++i) {
            // One step per channel in channel order, so stereo reads like 0.0123, 0.0040; the
            // click remark after them is for the file as a whole.
            steps += Printed("%s%.4f", i == 0 ? "" : ", ", report.levels[i].seamStep);
        }
        text += "  seam:   last to first frame steps by " + steps + " of full scale" +
                (report.clicks ? ": a loop will click" : "") + "\n";
    }
    for (const Finding& finding : report.findings) {
        text += (finding.severity == Severity::kProblem ? "  problem: " : "  warning: ") +
                finding.text + "\n";
    }
    if (!report.ffmpeg.empty()) text += "  decode: " + report.ffmpeg + "\n";
    if (!report.fix.empty()) {
        // With a decode line above, the fix is the second step and is labelled so, as the two must
        // be run in that order. Both labels have the same width to keep the commands aligned.
        text += (report.ffmpeg.empty() ? "  fix:    " : "  then:   ") + report.fix + "\n";
    }
    if (!report.sox.empty()) text += "  or with sox: " + report.sox + "\n";
    for (const std::string& why : report.withheld) text += "  " + why + "\n";
    // The lines at the top give the module's single calls; this one gives their outcome, apart
    // from the verdict that follows.
    text += std::string("  module: ") + (module.Accepted() ? "accepted" : "REJECTED") + "\n";
    text += "  " + VerdictLine(report, JudgeFile(report, module, strict)) + "\n";
    return text;
}

}  // namespace tool
