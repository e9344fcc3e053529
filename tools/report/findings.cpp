/*
 * Turns the facts gathered in a FileReport into findings: an id, a sentence for the user, whether
 * fix mends it, and a severity that follows from the id. InspectBytes chooses the entry functions
 * by the file's container, after the header is read and any samples are measured, and each appends
 * to the same list in the order it runs. Some also leave values in the report for later steps: the
 * rate, channel count and map from which InspectBytes builds the fix line, the ffmpeg and sox
 * lines, and the trailing bytes. The checks mostly stand apart, so one file can collect several
 * findings.
 */
#include "report/findings.h"

#include <vector>

#include "report/mend_lines.h"
#include "signal/channel_map.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Puts the comma before each word but the first, so "LIST" and "fact" give "LIST, fact", and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : ", ") + word;
    return joined;
}

// The findings that only warn: the file plays as intended, but the user should hear of them.
// Every other finding is a problem: the audio comes out wrong, or not at all.
constexpr const char* kWarnings[] = {"loop-click",    "clipping",  "silence",
                                     "size-mismatch", "data-size", "other-format"};

// Silence at either end this long is worth a warning: it delays what a test waits for.
constexpr double kSilenceWarningMs = 500;

}  // namespace

// Compares the text of the id with each entry of kWarnings. An id missing there counts as a
// problem, so a new finding that should only warn has to be added to that list, spelled the same.
Severity SeverityOf(const std::string& id) {
    for (const char* warning : kWarnings) {
        if (id == warning) return Severity::kWarning;
    }
    return Severity::kProblem;
}

// Appends without looking for an earlier finding of the same id. `fixable` does more than inform:
// one fixable finding is enough for InspectBytes to write the fix line, provided the file has
// samples it can decode.
void AddFinding(FileReport& report, const char* id, const std::string& text, bool fixable) {
    report.findings.push_back({id, text, fixable, SeverityOf(id)});
}

namespace {

// Bytes past the last whole frame of what the module streams: each loop starts that many bytes
// into a frame, so every channel takes the next one's samples, pass after pass.
void PartialFrameFinding(FileReport& report, uint64_t streamed, bool fixable) {
    // The cast comes before the check on bandwidth, but its result is read only once bandwidth is
    // known to be above 2.
    const auto frameBytes = static_cast<uint64_t>(report.bandwidth);
    // Passes over a single channel, whose only partial frame is the odd byte the callers report
    // themselves, a bandwidth that is no whole number of 16-bit samples, and data shorter than one
    // frame. With bandwidth 4, 1002 bytes leave 1002 % 4 = 2 and are reported, while 1000 are not.
    if (report.bandwidth <= 2 || report.bandwidth % 2 != 0 || streamed < frameBytes ||
        streamed % frameBytes == 0) {
        return;
    }
    AddFinding(report, "partial-frame",
               Printed("the samples end in %llu bytes of a partial frame (%llu bytes from the "
                       "first sample to the end, in frames of %llu): a loop shifts the channels "
                       "at every restart",
                       static_cast<unsigned long long>(streamed % frameBytes),
                       static_cast<unsigned long long>(streamed),
                       static_cast<unsigned long long>(frameBytes)),
               fixable);
}

}  // namespace

// Serves both files with no known header and WAV files whose name does not end in .wav. Either way
// the whole file is streamed, so the lengths below are those of the file, header included, and not
// of a data chunk.
void RawFindings(FileReport& report) {
    const WavLayout& layout = report.layout;
    if (layout.riff) {
        AddFinding(report, "riff-named-raw",
                   "the name does not end in .wav but the file starts with a RIFF header: its "
                   "header would be streamed as samples, unswapped",
                   true);
    }
    // An odd length hides the partial-frame check, as one stray byte already shifts everything
    // after a restart. Fix is offered only where a RIFF header is there; a headerless file gets
    // the finding without it.
    if (layout.fileSize % 2 != 0) {
        AddFinding(report, "odd-data",
                   "odd length (" + std::to_string(layout.fileSize) +
                       " bytes): a loop shifts the byte pairing at every restart",
                   layout.riff);
    } else if (!layout.riff) {
        PartialFrameFinding(report, layout.fileSize, false);
    }
    // InspectRaw fills otherFormat and so has to run first; a WAV file under another name does not
    // pass through it.
    if (!report.otherFormat.empty()) {
        const bool text = report.otherFormat == "text";
        AddFinding(report, "other-format",
                   (text ? std::string("the file holds text")
                         : "the file starts with the signature of " + report.otherFormat) +
                       ", and is no audio: the module would stream its bytes as noise",
                   false);
    }
}

void CompressedFindings(FileReport& report) {
    // An odd bandwidth has no channel count of its own and falls back to 2; bandwidth 12 gives 6.
    long channels = report.bandwidth % 2 == 0 ? report.bandwidth / 2 : 2;
    report.ffmpeg = FfmpegLine(report.file);
    // Set here directly, although the finding is not fixable: InspectBytes replaces the line only
    // for files whose samples it can decode, so this one stays.
    report.fix = FixDecodedLine(report.file, report.channelRate.Hz(), channels);
    AddFinding(report, "compressed",
               report.audio.compressed +
                   " audio: neither the module nor fix decodes it; ffmpeg does (the decode "
                   "line), then fix makes it play on the channel",
               false);
}

void ContainerFindings(FileReport& report) {
    const AudioFile& audio = report.audio;
    const char* name = ContainerName(audio.container);
    // Only the article depends on the first letter: a name that begins with A takes "an".
    std::string what = std::string(name[0] == 'A' ? "an " : "a ") + name + " file (" +
                       EncodingName(audio.encoding) + ", " + audio.coding + ")";
    if (audio.noSamples) return;  // the damaged header says why, once
    // These containers hold what WAV holds, and ffmpeg decodes what they compress.
    const bool wavLike = audio.container == Container::kW64 || audio.container == Container::kCaf;
    // Must precede the test for undecodable samples, which would otherwise catch these files too
    // and report them without an ffmpeg line.
    if (wavLike && !audio.compressed.empty()) {
        CompressedFindings(report);
        return;
    }
    if (!audio.Decodable()) {
        AddFinding(report, "unsupported-encoding", what + ": " + audio.Undecodable(), false);
        return;
    }
    // Reached only by files that decode, so fix can be promised without a condition. The middle
    // part of the text is for names without .wav, which the module takes as raw data.
    AddFinding(report, "not-wav",
               what + ": the module plays WAV files and raw 16-bit samples only" +
                   (report.wavName ? "" : ", and would stream this one raw, its header and all") +
                   "; fix rewrites it as a WAV file",
               true);
}

namespace {

void RateFindings(FileReport& report) {
    const AudioFile& audio = report.audio;
    bool decodable = audio.Decodable();
    // Compared exactly, with no tolerance: a file at 44100.5 Hz differs from a channel at 44100.
    if (audio.sampleRate != static_cast<double>(report.channelRate.Hz())) {
        AddFinding(report, "rate-mismatch",
                   "sample rate " + Hz(audio.sampleRate) + " differs from the channel's " +
                       report.channelRate.Words() + ": it would sound high- or low-pitched" +
                       (decodable ? std::string("; fix --rate ") +
                                        std::to_string(report.channelRate.Hz()) + " resamples it"
                                  : std::string()),
                   decodable);
        // Kept even where the samples do not decode; SoxFinding and InspectBytes both check that
        // before they make a command of it.
        report.fixRate = report.channelRate.Hz();
    }
}

void ChannelCountFindings(FileReport& report) {
    const AudioFile& audio = report.audio;
    bool decodable = audio.Decodable();
    // A channel is two bytes of bandwidth, so two channels match bandwidth 4. The product is taken
    // in 64 bits, so a huge count from a header cannot wrap round into a match. A count of 0
    // leaves nothing to compare.
    if (audio.channels == 0 ||
        2ull * audio.channels == static_cast<unsigned long long>(report.bandwidth)) {
        return;
    }
    bool fits =
        report.bandwidth % 2 == 0 && report.bandwidth / 2 <= static_cast<long>(kMostChannels);
    // Read only where `fits` holds, so the halving of an odd bandwidth never reaches the user.
    const auto to = static_cast<uint32_t>(report.bandwidth / 2);
    std::string how;
    if (fits) {
        report.fixChannels = to;
        if (MapsByItself(audio.channels, to, audio.channelMask)) {
            how = Printed(": fix --channels %u maps the file onto them", to);
        } else {
            // No standard way: the first channels, then silence, as the user may change.
            for (uint32_t c = 1; c <= to; ++c) {
                // Output channels past the file's own count get 0, silence: three channels into
                // five give "1,2,3,0,0", five into three give "1,2,3". The string is appended to,
                // so it must be empty when this starts.
                report.fixMap += (c == 1 ? "" : ",") + std::to_string(c <= audio.channels ? c : 0);
            }
            how = ": no standard mix takes " + Counted(audio.channels, "channel") + " into " +
                  std::to_string(to) + "; say which input channel feeds each with fix --map (" +
                  report.fixMap + " takes the first " +
                  std::to_string(std::min(to, audio.channels)) + ")";
        }
    }
    AddFinding(report, "channel-mismatch",
               Counted(audio.channels, "channel") +
                   Printed(", but a stream of bandwidth %ld carries ", report.bandwidth) +
                   (fits ? Counted(to, "16-bit channel") + how
                         : std::string("no whole number of 16-bit channels")),
               decodable && fits);
}

// The sox line where the file must be resampled: the rate, and the channels OUT must have.
void SoxFinding(FileReport& report) {
    const AudioFile& audio = report.audio;
    // No line without a rate to change or samples to decode, and none where a map is needed, since
    // SoxLine is given just a rate and a channel count.
    if (report.fixRate == 0 || !audio.Decodable() || !report.fixMap.empty()) return;
    // A fixChannels of 0 means the count already fits, so the file's own is kept. A mono file at
    // 44100 Hz for two channels at 48000 gets rate 48000 and 2 channels.
    const long channels = report.fixChannels != 0 ? report.fixChannels : audio.channels;
    report.sox = SoxLine(report.file, report.fixRate, channels);
}

}  // namespace

// The sox line has to come last: it reads the rate, the count and the map that the two calls
// before it leave in the report.
void ChannelFindings(FileReport& report) {
    RateFindings(report);
    ChannelCountFindings(report);
    SoxFinding(report);
}

namespace {

// The one chunk between fmt and data where its size is odd and its pad byte is there, as RIFF
// has it; null for any other layout. A writer that leaves the pad byte out suits the module.
const ChunkInfo* PaddedBeforeData(const WavLayout& layout) {
    // Big-endian and RF64 files are passed over here because FormatFindings reports each of them
    // by itself.
    if (!layout.hasData || layout.bigEndian || layout.rf64 || layout.chunksBeforeData.size() != 1) {
        return nullptr;
    }
    // Looks for the data chunk, the one whose 8-byte header ends where the samples start, and
    // judges the chunk in front of it. A chunk at 36 of size 5 ends at 49; with its pad byte the
    // data chunk stands at 50 and the samples at 58. Without the pad byte it stands at 49 and the
    // result is null.
    for (size_t i = 1; i < layout.chunks.size(); ++i) {
        const ChunkInfo& before = layout.chunks[i - 1];
        if (layout.chunks[i].offset + 8 != layout.dataOffset) continue;
        const bool padded = before.size % 2 != 0 && before.id != "fmt " &&
                            before.offset + 8 + before.size + 1 == layout.chunks[i].offset;
        return padded ? &before : nullptr;
    }
    return nullptr;
}

// The module skips one chunk between fmt and data, by its size alone.
void ChunksBeforeDataFindings(FileReport& report) {
    const WavLayout& layout = report.layout;
    // With two or more chunks in the way the padding no longer matters, so only one of these two
    // findings can appear.
    if (layout.chunksBeforeData.size() > 1) {
        AddFinding(report, "two-chunks",
                   "chunks before the data chunk: " + Join(layout.chunksBeforeData) +
                       "; the module skips only one",
                   true);
    } else if (const ChunkInfo* padded = PaddedBeforeData(layout)) {
        AddFinding(report, "padded-chunk",
                   "the " + padded->id + " chunk before the data is " +
                       Counted(padded->size, "byte") +
                       " long, an odd size, and the pad byte RIFF puts after it follows: the "
                       "module skips the chunk's size alone, misses the data chunk and rejects "
                       "the file",
                   true);
    }
}

}  // namespace

// Expects a fmt chunk to have been read. The tests are independent on purpose: an extensible file
// with 24-bit samples gets both "extensible" and "not-16-bit". Where a finding depends on
// `convertible`, fix is offered only if the sample encoding is supported.
void FormatFindings(FileReport& report) {
    const WavLayout& layout = report.layout;
    bool convertible = report.encoding != SampleEncoding::kUnsupported;
    if (layout.bigEndian) {
        AddFinding(report, "rifx",
                   "a big-endian RIFX file, which the module does not read: fix rewrites it as a "
                   "plain WAV file",
                   convertible);
    }
    if (layout.rf64) {
        AddFinding(report, "rf64",
                   "an RF64 or BW64 file (the 64-bit form of WAV), which the module does not "
                   "read: fix rewrites it as a plain WAV file where it fits 4 GiB",
                   convertible);
    }
    if (layout.formatTag == kFormatExtensible) {
        AddFinding(report, "extensible",
                   "extensible format header (tag 0xFFFE), which the module rejects: rewrite "
                   "it as plain PCM, format tag 1 with a 16-byte fmt chunk and 16 bits per "
                   "sample",
                   convertible);
    }
    // These three exclude each other, so a compressed file is sent to ffmpeg and not called
    // unsupported as well. The last is always fixable, as unsupported encodings have been dealt
    // with by then.
    if (!report.audio.compressed.empty()) {
        CompressedFindings(report);
    } else if (!convertible) {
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
    // A size of 40 passes here even though the extensible tag is rejected: the size and the tag
    // are separate tests.
    if (size != 16 && size != 18 && size != 40) {
        AddFinding(report, "fmt-layout",
                   "a fmt chunk of " + std::to_string(size) +
                       " bytes, which the module rejects: it takes 16, 18 or 40",
                   convertible);
    }
    ChannelFindings(report);
    ChunksBeforeDataFindings(report);
}

void LevelFindings(FileReport& report) {
    // Without measurements the list of levels is empty, and the loop for silence below would then
    // call the file silent.
    if (!report.measured) return;
    if (report.clicks) {
        std::string steps;
        for (size_t i = 0; i < report.levels.size(); ++i) {
            // One step per channel, so two channels read like "0.250, 0.125".
            steps += Printed("%s%.3f", i == 0 ? "" : ", ", report.levels[i].seamStep);
        }
        AddFinding(report, "loop-click",
                   "a loop will click: the last frame jumps to the first by " + steps +
                       " of full scale per channel, more than any step within the file",
                   false);
    }
    bool silent = true;
    // One channel that reaches -60 dBFS is enough to make the file not silent, and a peak of
    // exactly -60 counts as reaching it.
    for (const ChannelFigures& channel : report.levels) silent = silent && channel.peakDbfs < -60;
    if (silent) {
        // Checked before the silence at the ends, so a file that is silent throughout gets one
        // finding and not two. For the ends, 500 ms at either is enough, and the text then gives
        // both, even where one is 0.
        AddFinding(report, "silence", "the file is silent (every sample below -60 dBFS)", false);
    } else if (report.leadMs >= kSilenceWarningMs || report.trailMs >= kSilenceWarningMs) {
        AddFinding(report, "silence",
                   Printed("%.0f ms of silence at the start and %.0f ms at the end (below -60 "
                           "dBFS)",
                           report.leadMs, report.trailMs),
                   false);
    }
    uint64_t clipped = 0;
    // Added up over the channels: 3 in one and 2 in the other are reported as 5 samples.
    for (const ChannelFigures& channel : report.levels) clipped += channel.clipped;
    if (clipped > 0) {
        AddFinding(report, "clipping",
                   std::to_string(clipped) + " samples at full scale: the recording may clip",
                   false);
    }
}

void ModuleFindings(FileReport& report, const ModuleAnswer& module) {
    // Needs the module's answer, which InspectBytes does not have, so it is a separate step on a
    // report that already exists. The id is not among the warnings, which makes it a problem.
    if (module.Unnamable()) AddFinding(report, "code-page-name", UnnamableReason(), false);
}

// Compares the size the data chunk declares with the bytes from the first sample to the physical
// end, which is what the module plays. Expects a data chunk to have been found.
void DataFindings(FileReport& report) {
    const WavLayout& layout = report.layout;
    uint64_t streamed = layout.Streamed();
    // Where the samples are read to the end of the file, the declared size is no measure, so both
    // comparisons below are skipped.
    if (layout.readToEnd) {
        AddFinding(report, "data-size",
                   layout.sizeNote + ", " + Counted(layout.Frames(), "frame") +
                       "; the module plays a file to its physical end, so they play as they are",
                   true);
    }
    if (layout.dataDeclared > streamed && !layout.readToEnd) {
        AddFinding(report, "size-mismatch",
                   "the data chunk declares " + std::to_string(layout.dataDeclared) +
                       " bytes but the file holds " + std::to_string(streamed) +
                       " after its header",
                   true);
    } else if (layout.dataDeclared < streamed && !layout.readToEnd) {
        // Kept in the report because the partial-frame test further down relies on it being 0. A
        // chunk that declares 1000 bytes with 1036 up to the end leaves 36.
        report.trailingBytes = streamed - layout.dataDeclared;
        uint32_t frameBytes = layout.FrameBytes();
        // A header may give a frame size or a rate of 0, and the time is then 0 instead of a
        // division by zero. Otherwise 36 bytes in frames of 4 at 48000 Hz are 1000 * 36 / 4 /
        // 48000 = 0.1875 ms, shown as 0.19.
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
    // Counts to the end of the file, not of the chunk, so one extra byte after an even chunk gives
    // this finding besides "trailing-bytes".
    if (streamed % 2 != 0) {
        AddFinding(report, "odd-data",
                   "odd number of bytes from the first sample to the end (" +
                       std::to_string(streamed) +
                       "): a loop shifts the byte pairing at every restart",
                   true);
    } else if (report.encoding == SampleEncoding::kSigned16 && report.trailingBytes == 0 &&
               2 * static_cast<long>(layout.channels) == report.bandwidth) {
        // Only where the module plays the samples as they are and their frames are the stream's;
        // bytes after the data chunk are a finding of their own.
        PartialFrameFinding(report, streamed, true);
    }
    // Comes last so that what is wrong with the layout is listed before what is heard in the
    // samples.
    LevelFindings(report);
}

}  // namespace tool
