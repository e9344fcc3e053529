// The reports as one JSON document for test pipelines. Keys are snake_case; numbers are JSON
// numbers; a figure that has no value (the level of a silent channel) is null.
#include <cmath>
#include <nlohmann/json.hpp>

#include "report/check_report.h"

namespace tool {
namespace {

using nlohmann::json;

json Number(double value) {
    return std::isfinite(value) ? json(value) : json(nullptr);
}

json Module(const std::vector<host::CallRecord>& calls) {
    json entries = json::array();
    for (const host::CallRecord& call : calls) {
        json entry;
        if (call.kind == host::CallKind::kMessage) {
            entry = {{"kind", "message"}, {"severity", call.code}};
        } else {
            entry = {{"kind", call.kind == host::CallKind::kState ? "state" : "error"},
                     {"code", call.code}};
        }
        entry["text"] = call.text;
        entries.push_back(entry);
    }
    return entries;
}

json Format(const FileReport& report) {
    const WavLayout& layout = report.layout;
    if (!report.readable || !layout.riff) return nullptr;
    json chunks = json::array();
    for (const ChunkInfo& chunk : layout.chunks) {
        chunks.push_back({{"id", chunk.id}, {"offset", chunk.offset}, {"size", chunk.size}});
    }
    if (!layout.hasFormat) return {{"chunks", chunks}};
    json format = {
        {"tag", layout.formatTag},
        {"encoding", EncodingName(report.encoding)},
        {"channels", layout.channels},
        {"sample_rate", layout.sampleRate},
        {"bits_per_sample", layout.bitsPerSample},
        {"frames", layout.Frames()},
        {"duration_s",
         layout.sampleRate > 0 ? static_cast<double>(layout.Frames()) / layout.sampleRate : 0.0},
        {"chunks", chunks},
    };
    if (layout.formatTag == kFormatExtensible) {
        format["sub_format"] = layout.subFormat;
        format["valid_bits"] = layout.validBits;
        format["channel_mask"] = layout.channelMask;
    }
    return format;
}

json Report(const FileReport& report, const ModuleAnswer& module) {
    json levels = nullptr;
    json seam = nullptr;
    json silence = nullptr;
    if (report.measured) {
        levels = json::array();
        json steps = json::array();
        for (size_t i = 0; i < report.levels.size(); ++i) {
            const ChannelFigures& channel = report.levels[i];
            levels.push_back({{"channel", i + 1},
                              {"peak_dbfs", Number(channel.peakDbfs)},
                              {"rms_dbfs", Number(channel.rmsDbfs)},
                              {"clipped", channel.clipped},
                              {"dc", channel.dc}});
            steps.push_back({{"channel", i + 1},
                             {"step", channel.seamStep},
                             {"largest_step_within", channel.largestStep}});
        }
        seam = {{"steps", steps}, {"clicks", report.clicks}};
        silence = {{"lead_ms", report.leadMs}, {"trail_ms", report.trailMs}};
    }
    json findings = json::array();
    for (const Finding& finding : report.findings) {
        findings.push_back(
            {{"id", finding.id}, {"text", finding.text}, {"fixable", finding.fixable}});
    }
    return {
        {"file", report.file},
        {"accepted", module.accepted},
        {"bandwidth", report.bandwidth},
        {"channel_rate", report.channelRate},
        {"module", Module(module.calls)},
        {"format", Format(report)},
        {"levels", levels},
        {"seam", seam},
        {"silence", silence},
        {"trailing_bytes", report.trailingBytes},
        {"trailing_ms", report.trailingMs},
        {"findings", findings},
        {"fix", report.fix.empty() ? json(nullptr) : json(report.fix)},
        {"sox", report.sox.empty() ? json(nullptr) : json(report.sox)},
    };
}

}  // namespace

std::string ReportJson(const std::vector<CheckedFile>& checked) {
    json all = json::array();
    for (const CheckedFile& one : checked) all.push_back(Report(one.file, one.module));
    // Texts from files and the module may hold any bytes; invalid UTF-8 is replaced, not fatal.
    return all.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tool
