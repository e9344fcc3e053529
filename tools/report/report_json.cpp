// The reports as one JSON document for test pipelines. Keys are snake_case; numbers are JSON
// numbers; a figure that has no value (the level of a silent channel) is null.
#include <cmath>

#include "report/check_report.h"
#include "report/verdict.h"
#include "util/json_writer.h"

namespace tool {
namespace {

// Writes one object per record, in the order of the list. Each has a kind, a number and a text,
// but the number stands under severity for a message and under code for a state or an error, so a
// reader has to look at kind first. No calls give an empty array.
void Module(const std::vector<host::CallRecord>& calls, JsonWriter& json) {
    json.BeginArray();
    for (const host::CallRecord& call : calls) {
        json.BeginObject();
        if (call.kind == host::CallKind::kMessage) {
            json.Key("kind");
            json.Text("message");
            json.Key("severity");
        } else {
            json.Key("kind");
            json.Text(call.kind == host::CallKind::kState ? "state" : "error");
            json.Key("code");
        }
        // Both branches above end on a key still waiting for its value, and this number completes
        // it. Anything written in between would break the pairing.
        json.Integer(call.code);
        json.Key("text");
        json.String(call.text);
        json.EndObject();
    }
    json.EndArray();
}

// What every container says of its samples.
void Samples(SampleEncoding encoding, uint32_t channels, double rate, uint64_t frames,
             JsonWriter& json) {
    json.Key("encoding");
    json.Text(EncodingName(encoding));
    json.Key("channels");
    json.Unsigned(channels);
    json.Key("sample_rate");
    // A whole number of hertz, as WAV and AU store it; AIFF's may have a fraction.
    if (rate >= 0 && rate < 4294967296.0 && rate == std::floor(rate)) {
        // The range is tested before the cast because converting a negative or too large double to
        // an integer is undefined. 44100.0 goes out here as an integer; 22050.5 fails the floor
        // test and goes out as a double, and so does NaN, which fails the comparisons.
        json.Unsigned(static_cast<uint64_t>(rate));
    } else {
        json.Number(rate);
    }
    json.Key("frames");
    json.Unsigned(frames);
    json.Key("duration_s");
    // 66150 frames at 44100 Hz give 1.5; a rate of 0 gives 0 instead of a division by it.
    json.Number(rate > 0 ? static_cast<double>(frames) / rate : 0.0);
}

// Adds its keys to the object Format has opened and leaves it open, since Format still puts the
// chunks in. Compressed audio stops after its name, so encoding, channels, rate, frames and
// duration are absent there, not null.
void ContainerFormat(const FileReport& report, JsonWriter& json) {
    const AudioFile& audio = report.audio;
    json.Key("container");
    json.Text(ContainerName(audio.container));
    if (audio.container == Container::kCompressed) {
        json.Key("compressed");
        json.String(audio.compressed);
        return;
    }
    json.Key("coding");
    json.String(audio.coding);
    Samples(audio.encoding, audio.channels, audio.sampleRate, audio.Frames(), json);
}

// Writes exactly one value for the key its caller has just written: null for an unreadable file or
// an unknown container, else an object. A WAV file without a format chunk gets an object that
// holds the chunks alone.
void Format(const FileReport& report, JsonWriter& json) {
    const WavLayout& layout = report.layout;
    const AudioFile& audio = report.audio;
    if (!report.readable || audio.container == Container::kUnknown) {
        json.Null();
        return;
    }
    json.BeginObject();
    if (audio.container != Container::kWav) {
        ContainerFormat(report, json);
    } else if (layout.hasFormat) {
        json.Key("container");
        json.Text(ContainerName(audio.container));
        json.Key("tag");
        json.Unsigned(layout.formatTag);
        json.Key("bits_per_sample");
        json.Unsigned(layout.bitsPerSample);
        // A WAV file's figures come from its layout and report.encoding, those of other containers
        // from report.audio; the shared helper keeps the keys the same for both.
        Samples(report.encoding, layout.channels, layout.sampleRate, layout.Frames(), json);
        // These three keys exist only under the extensible tag, so a reader must allow for their
        // absence.
        if (layout.formatTag == kFormatExtensible) {
            json.Key("sub_format");
            json.Unsigned(layout.subFormat);
            json.Key("valid_bits");
            json.Unsigned(layout.validBits);
            json.Key("channel_mask");
            json.Unsigned(layout.channelMask);
        }
    }
    json.Key("chunks");
    json.BeginArray();
    for (const ChunkInfo& chunk : audio.chunks) {
        json.BeginObject();
        json.Key("id");
        json.String(chunk.id);
        json.Key("offset");
        json.Unsigned(chunk.offset);
        json.Key("size");
        json.Unsigned(chunk.size);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// Levels, seam and silence, or null for each where the samples were not measured.
void Measured(const FileReport& report, JsonWriter& json) {
    if (!report.measured) {
        // The keys are written all the same, so a reader finds the same set whether or not the
        // samples were measured.
        for (const char* key : {"levels", "seam", "silence"}) {
            json.Key(key);
            json.Null();
        }
        return;
    }
    json.Key("levels");
    json.BeginArray();
    for (size_t i = 0; i < report.levels.size(); ++i) {
        const ChannelFigures& channel = report.levels[i];
        json.BeginObject();
        json.Key("channel");
        // Channels count from 1, as in the text report.
        json.Unsigned(i + 1);
        json.Key("peak_dbfs");
        // A silent channel's -infinity is passed on untested, so its null rests on
        // JsonWriter::Number.
        json.Number(channel.peakDbfs);
        json.Key("rms_dbfs");
        json.Number(channel.rmsDbfs);
        json.Key("clipped");
        json.Unsigned(channel.clipped);
        json.Key("dc");
        json.Number(channel.dc);
        json.EndObject();
    }
    json.EndArray();
    json.Key("seam");
    json.BeginObject();
    json.Key("steps");
    json.BeginArray();
    for (size_t i = 0; i < report.levels.size(); ++i) {
        json.BeginObject();
        json.Key("channel");
        json.Unsigned(i + 1);
        json.Key("step");
        json.Number(report.levels[i].seamStep);
        json.Key("largest_step_within");
        json.Number(report.levels[i].largestStep);
        json.EndObject();
    }
    json.EndArray();
    json.Key("clicks");
    // One answer for the whole file, while the steps above are per channel.
    json.Bool(report.clicks);
    json.EndObject();
    json.Key("silence");
    json.BeginObject();
    json.Key("lead_ms");
    json.Number(report.leadMs);
    json.Key("trail_ms");
    json.Number(report.trailMs);
    json.EndObject();
}

// Writes one file's whole object. The verdict comes from JudgeFile with the same arguments
// ReportText passes, so both reports judge a file alike. Module and Format supply the value for a
// key written here, while Measured writes its own keys; keep to that when moving lines.
void Report(const FileReport& report, const ModuleAnswer& module, bool strict, JsonWriter& json) {
    json.BeginObject();
    json.Key("file");
    json.String(report.file);
    const Verdict verdict = JudgeFile(report, module, strict);
    json.Key("verdict");
    json.String(VerdictWord(verdict));
    json.Key("strict");
    json.Bool(strict);
    json.Key("problems");
    json.Unsigned(verdict.problems);
    json.Key("warnings");
    json.Unsigned(verdict.warnings);
    json.Key("accepted");
    // The module's answer by itself; the verdict above is also drawn from the report and strict.
    json.Bool(module.Accepted());
    json.Key("bandwidth");
    json.Integer(report.bandwidth);
    json.Key("bandwidth_given");
    json.Bool(report.bandwidthSource == FileReport::Source::kGiven);
    json.Key("channel_rate");
    json.Integer(report.channelRate.Hz());
    json.Key("channel_rate_given");
    json.Bool(report.rateSource == FileReport::Source::kGiven);
    json.Key("module");
    Module(module.Calls(), json);
    json.Key("format");
    Format(report, json);
    json.Key("raw_note");
    json.StringOrNull(report.rawNote);
    Measured(report, json);
    json.Key("trailing_bytes");
    json.Unsigned(report.trailingBytes);
    json.Key("trailing_ms");
    json.Number(report.trailingMs);
    json.Key("findings");
    json.BeginArray();
    for (const Finding& finding : report.findings) {
        json.BeginObject();
        json.Key("id");
        json.String(finding.id);
        json.Key("text");
        json.String(finding.text);
        json.Key("fixable");
        json.Bool(finding.fixable);
        json.Key("severity");
        // Every severity but kProblem goes out as a warning, here and in ReportText.
        json.String(finding.severity == Severity::kProblem ? "problem" : "warning");
        json.EndObject();
    }
    json.EndArray();
    json.Key("fix");
    json.StringOrNull(report.fix);
    json.Key("sox");
    json.StringOrNull(report.sox);
    json.Key("ffmpeg");
    json.StringOrNull(report.ffmpeg);
    json.Key("lines_withheld");
    json.BeginArray();
    for (const std::string& why : report.withheld) json.String(why);
    json.EndArray();
    json.EndObject();
}

}  // namespace

// The document is an array even for one file, and an empty one for none; files keep the order they
// were checked in, and strict holds for each of them.
std::string ReportJson(const std::vector<CheckedFile>& checked, bool strict) {
    JsonWriter json;
    json.BeginArray();
    for (const CheckedFile& one : checked) Report(one.file, one.module, strict, json);
    json.EndArray();
    return json.Finish();
}

}  // namespace tool
