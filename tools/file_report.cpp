/*
 * Turns one audio file into a report of measured figures and findings, with command lines that
 * mend what can be mended. InspectFile drives it: it reads the layout, then judges the file as raw
 * samples or as WAV depending on its name, and each helper adds its findings to the same
 * FileReport. Measure has to run before DataFindings, which reads the levels and the click flag it
 * leaves behind. The fix command is chosen last, from the findings gathered by then.
 */
#include "file_report.h"

#include <cstdio>
#include <vector>

#include "text_format.h"

namespace tool {
namespace {

// An empty result marks the first word, which is how the list gets no leading comma.
std::string Join(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : ", ") + word;
    return joined;
}

// Streams the data chunk's whole frames through the meter, about 64 KiB at a time.
void Measure(InputFile& file, FileReport& report) {
    // Works on 16-bit samples only, since the buffer is counted in int16_t per channel while reads
    // are counted in FrameBytes(); InspectFile calls it for kSigned16 alone.
    const WavLayout& layout = report.layout;
    LevelMeter meter(layout.channels);
    const size_t frameBytes = layout.FrameBytes();
    // The extra frame keeps the block from being empty when one frame is larger than 64 KiB. With
    // 4-byte frames a block is 16384 + 1 = 16385 frames. frameBytes is the divisor here and must
    // not be zero.
    const size_t framesPerBlock = 64 * 1024 / frameBytes + 1;
    std::vector<int16_t> samples(framesPerBlock * layout.channels);
    // Leaving here keeps `measured` false, which makes DataFindings stop before its level checks.
    if (!file.Seek(layout.dataOffset)) return;
    for (uint64_t left = layout.Frames(); left > 0;) {
        size_t frames = left < framesPerBlock ? static_cast<size_t>(left) : framesPerBlock;
        // The file's samples are little-endian, as both targets are.
        size_t got = file.Read(samples.data(), frames * frameBytes) / frameBytes;
        // A read that yields no whole frame ends the loop; without this, `left` would stop
        // shrinking and the loop would not end. The figures then cover the frames read so far.
        if (got == 0) break;
        meter.AddFrames(samples.data(), got);
        left -= got;
    }
    // A sample rate of zero gives 0 ms instead of a division by zero. At 48000 Hz a frame lasts
    // about 0.0208 ms, so 4800 silent frames at the start are reported as 100 ms.
    double msPerFrame = layout.sampleRate > 0 ? 1000.0 / layout.sampleRate : 0;
    report.measured = true;
    report.levels = meter.Figures();
    report.leadMs = static_cast<double>(meter.LeadFrames()) * msPerFrame;
    report.trailMs = static_cast<double>(meter.TrailFrames()) * msPerFrame;
    report.clicks = meter.Clicks();
}

void AddFinding(FileReport& report, const char* id, const std::string& text, bool fixable) {
    report.findings.push_back({id, text, fixable});
}

// Judges a file whose name is not a .wav name. Such a file is streamed from its first byte, so the
// whole file size counts, header included.
void RawFindings(FileReport& report) {
    const WavLayout& layout = report.layout;
    if (layout.riff) {
        AddFinding(report, "riff-named-raw",
                   "the name does not end in .wav but the file starts with a RIFF header: its "
                   "header would be streamed as samples, unswapped",
                   true);
    }
    // Only a file with a RIFF header can be rewritten, so an odd length in truly raw data is
    // reported as not fixable.
    if (layout.fileSize % 2 != 0) {
        AddFinding(report, "odd-data",
                   "odd length (" + std::to_string(layout.fileSize) +
                       " bytes): a loop shifts the byte pairing at every restart",
                   layout.riff);
    }
}

// Needs a layout whose fmt chunk was read. Findings about the header's shape are fixable only if
// the samples themselves can be converted, hence `convertible` in place of a plain true.
void FormatFindings(FileReport& report) {
    const WavLayout& layout = report.layout;
    bool convertible = report.encoding != SampleEncoding::kUnsupported;
    if (layout.formatTag == kFormatExtensible) {
        AddFinding(report, "extensible",
                   "extensible format header (tag 0xFFFE), which the module rejects: rewrite "
                   "it as plain PCM, format tag 1 with a 16-byte fmt chunk and 16 bits per "
                   "sample",
                   convertible);
    }
    if (!convertible) {
        AddFinding(report, "unsupported-encoding",
                   Printed("format tag 0x%04X with %u bits per sample: neither the module nor "
                           "fix takes these samples",
                           layout.SampleTag(), layout.bitsPerSample),
                   false);
    } else if (report.encoding != SampleEncoding::kSigned16) {
        AddFinding(report, "not-16-bit",
                   std::string("the samples are ") + EncodingName(report.encoding) +
                       "; the module plays only 16-bit PCM: fix converts them" +
                       (IsExactIn16Bits(report.encoding) ? " exactly" : " with TPDF dither"),
                   true);
    }
    if (!layout.formatFirst) {
        AddFinding(report, "fmt-not-first",
                   "the fmt chunk is not the first chunk, which the module rejects", true);
    }
    uint32_t size = layout.formatSize;
    if (size != 16 && size != 18 && size != 40) {
        AddFinding(report, "fmt-layout",
                   "a fmt chunk of " + std::to_string(size) +
                       " bytes, which the module rejects: it takes 16, 18 or 40",
                   convertible);
    }
    // Resampling is outside what `fix` does, so this finding is not fixable and brings its own sox
    // command instead. For a.wav on a 48000 Hz channel it reads: sox a.wav -t wavpcm -b 16 -e
    // signed-integer -r 48000 a-fixed.wav.
    if (layout.sampleRate != static_cast<uint32_t>(report.channelRate)) {
        AddFinding(report, "rate-mismatch",
                   "sample rate " + std::to_string(layout.sampleRate) +
                       " Hz differs from the channel's " + std::to_string(report.channelRate) +
                       " Hz: it would sound high- or low-pitched; resample it (fix does not)",
                   false);
        report.sox = "sox " + ShellWord(report.file) + " -t wavpcm -b 16 -e signed-integer -r " +
                     std::to_string(report.channelRate) + " " + ShellWord(FixedName(report.file));
    }
    if (layout.chunksBeforeData.size() > 1) {
        AddFinding(report, "two-chunks",
                   "chunks before the data chunk: " + Join(layout.chunksBeforeData) +
                       "; the module skips only one",
                   true);
    }
}

// Compares the size the data chunk declares with the bytes that would really be streamed, which
// run to the end of the file. The two can differ in one direction only, so a file gets either
// size-mismatch or trailing-bytes.
void DataFindings(FileReport& report) {
    const WavLayout& layout = report.layout;
    uint64_t streamed = layout.Streamed();
    if (layout.dataDeclared > streamed) {
        AddFinding(report, "size-mismatch",
                   "the data chunk declares " + std::to_string(layout.dataDeclared) +
                       " bytes but the file holds " + std::to_string(streamed) +
                       " after its header",
                   true);
    } else if (layout.dataDeclared < streamed) {
        report.trailingBytes = streamed - layout.dataDeclared;
        uint32_t frameBytes = layout.FrameBytes();
        // Bytes are divided by the frame size and then by the rate, with 0 if either is zero. For
        // example 400 bytes in 4-byte frames at 48000 Hz are 100 frames, or 2.08 ms.
        report.trailingMs = frameBytes == 0 || layout.sampleRate == 0
                                ? 0
                                : 1000.0 * static_cast<double>(report.trailingBytes) / frameBytes /
                                      layout.sampleRate;
        std::string after =
            layout.chunksAfterData.empty() ? "" : " (" + Join(layout.chunksAfterData) + ")";
        AddFinding(report, "trailing-bytes",
                   std::to_string(report.trailingBytes) + " bytes after the data chunk" + after +
                       " would be streamed as samples: the module plays a file to its "
                       "physical end" +
                       Printed(", %.2f ms of noise", report.trailingMs),
                   true);
    }
    // The streamed length is tested, not the declared one: an odd data chunk followed by a single
    // byte comes out even and keeps its pairing over a loop.
    if (streamed % 2 != 0) {
        AddFinding(report, "odd-data",
                   "odd number of bytes from the first sample to the end (" +
                       std::to_string(streamed) +
                       "): a loop shifts the byte pairing at every restart",
                   true);
    }
    // From here on the checks need the meter's figures, which exist only for 16-bit data that
    // Measure could reach.
    if (!report.measured) return;
    if (report.clicks) {
        std::string steps;
        for (size_t i = 0; i < report.levels.size(); ++i) {
            steps += Printed("%s%.3f", i == 0 ? "" : ", ", report.levels[i].seamStep);
        }
        AddFinding(report, "loop-click",
                   "a loop will click: the last frame jumps to the first by " + steps +
                       " of full scale per channel, more than any step within the file",
                   false);
    }
    // The count is summed over the channels, so one frame clipped on both sides of a stereo file
    // counts as two.
    uint64_t clipped = 0;
    for (const ChannelFigures& channel : report.levels) clipped += channel.clipped;
    if (clipped > 0) {
        AddFinding(report, "clipping",
                   std::to_string(clipped) + " samples at full scale: the recording may clip",
                   false);
    }
}

}  // namespace

// A dot counts as the start of an extension only after the last slash or backslash: takes.v2/song
// becomes takes.v2/song-fixed.wav, not takes-fixed.wav.
std::string FixedName(const std::string& file) {
    size_t slash = file.find_last_of("/\\");
    size_t dot = file.rfind('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? file.substr(0, dot)
                           : file;
    return stem + "-fixed.wav";
}

std::string ShellWord(const std::string& word) {
    // An empty word starts out as not plain, because without quotes it would vanish from the
    // command line.
    bool plain = !word.empty();
    for (char c : word) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string("_-./:\\+=,@%").find(c) != std::string::npos;
        plain = plain && safe;
    }
    if (plain) return word;
#if defined(_WIN32)
    // Windows file names hold no double quote, so quoting the whole word is enough.
    return "\"" + word + "\"";
#else
    // Nothing can be escaped inside single quotes, so each quote in the word closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

FileReport InspectFile(const std::string& file, long bandwidth, long channelRate) {
    FileReport report;
    report.file = file;
    report.bandwidth = bandwidth;
    report.channelRate = channelRate;
    report.wavName = IsWavName(file);
    InputFile input;
    // The layout is read only if the file opened. When either step fails, the report goes back
    // with `readable` false and no findings.
    report.readable = input.Open(file) && ReadWavLayout(input, report.layout);
    if (!report.readable) return report;
    const WavLayout& layout = report.layout;
    report.encoding = EncodingOf(layout);
    if (!report.wavName) {
        RawFindings(report);
    } else if (!layout.riff) {
        AddFinding(report, "not-riff", "the name ends in .wav but the file has no RIFF/WAVE header",
                   false);
    } else {
        // A damaged header can be rebuilt only when both the format and the data were found in
        // spite of the damage.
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
    // A finding may be marked fixable on its own while the file as a whole is not: a RIFF file
    // under a raw name with an unsupported encoding has a fixable riff-named-raw, yet gets no
    // command.
    bool mendable = layout.riff && layout.hasFormat && layout.hasData &&
                    report.encoding != SampleEncoding::kUnsupported;
    // One fixable finding is enough, since the command is the same whichever finding asks for it.
    for (const Finding& finding : report.findings) {
        if (finding.fixable && mendable) {
            report.fix = "sonaq-host fix " + ShellWord(file) + " " + ShellWord(FixedName(file));
            break;
        }
    }
    return report;
}

}  // namespace tool
