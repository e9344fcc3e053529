// `sonaq-host fix IN OUT`: writes OUT as a file the module takes and plays exactly, on the user's
// channel: plain 16-bit PCM at the channel's rate with its channel count, the data chunk right
// after a 16-byte fmt chunk, nothing after the data, whole frames. 16-bit samples that need no
// resampling or mixing are copied sample for sample; others are converted. IN is never changed,
// and OUT appears only when it was written whole. `--out-dir DIR FILE...` does the same for many
// files, each on its own.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/file_operands.h"
#include "cli/fix_report.h"
#include "formats/audio_file.h"
#include "formats/input_file.h"
#include "formats/plain_wav_writer.h"
#include "formats/replacing_file.h"
#include "module/call_words.h"
#include "module/module_session.h"
#include "report/file_report.h"
#include "report/findings.h"
#include "report/mend_lines.h"
#include "report/verdict.h"
#include "report/withheld_lines.h"
#include "riff_header.h"
#include "signal/channel_map.h"
#include "signal/sample_converter.h"
#include "util/text_format.h"

namespace tool {

// The parser, the help text and the lookups in FixCommand share this table, so an option read
// below without a row here makes the lookup throw. The two ways to name the channel count have
// matching limits: 512 bytes per frame at 2 bytes a sample is 256 channels. The table is static so
// that the returned reference stays valid after the call.
const CommandTable& FixTable() {
    static const CommandTable table = {
        "fix",
        "IN OUT | --out-dir DIR FILE...",
        "rewrite a file as the module plays it on your channel",
        {
            ModuleOption(),
            RateOption(nullptr, "the channel's rate: resample to it (default: keep the file's)"),
            {"--channels", ValueType::kWhole, "N", nullptr,
             "the channel's 16-bit channels: map the file onto N\n(default: keep the file's)", 1,
             256},
            {"--bandwidth", ValueType::kWhole, "N", nullptr,
             "the stream's bytes per frame, twice its channels\n(instead of --channels)", 1, 512},
            {"--map", ValueType::kText, "LIST", nullptr,
             "the input channel that feeds each output channel, 0 for\nsilence: --map 1,2 takes "
             "the first two"},
            {"--no-dither", ValueType::kFlag, nullptr, nullptr,
             "round to nearest instead of adding TPDF dither"},
            {"--json", ValueType::kFlag, nullptr, nullptr,
             "each file's outcome and the batch's summary as one JSON document"},
            {"--out-dir", ValueType::kText, "DIR", nullptr,
             "fix every FILE into DIR, each under its own name with .wav"},
        }};
    return table;
}

namespace {

// The channel a file is fixed for, from the command line; 0 where the file's own is kept.
struct Channel {
    bool rateGiven = false;  // else the file keeps its own
    // Holds the user's choice only when rateGiven is true; otherwise it is just the default
    // channel.
    host::ChannelRate rate;
    // Comes from --channels, or from half of --bandwidth. 0 can stand for "not given" because both
    // options start at 1.
    long channels = 0;
    // The text of --map as typed. It is parsed in Judge, because its numbers have to be checked
    // against the channel count of the file.
    std::string map;
    bool dither = true;
};

// Takes one file through the whole fix: read, judge, convert, commit, then ask the module about
// the result. The file's state stays in the members and is not reset between runs, so a new Fixer
// is made for each file. What happened is left in the FixRecord, and the exit status is returned.
class Fixer {
  public:
    Fixer(const ParsedArguments& options, const Channel& channel, bool oneLine, std::ostream& out,
          std::ostream& err, FixRecord& record)
        : options_(options),
          channel_(channel),
          oneLine_(oneLine),
          out_(out),
          err_(err),
          record_(record) {}

    int Run(const std::string& in, const std::string& outPath) {
        in_ = in;
        outPath_ = outPath;
        record_.in = in;
        record_.out = outPath;
        // RunOnce has many early returns; wrapping it here puts the status into the record
        // whichever one is taken.
        record_.status = RunOnce();
        return record_.status;
    }

  private:
    // The order matters. Whatever can be refused from the header and the options is refused before
    // the output is created, and the module is asked only after Commit, because it opens OUT by
    // name.
    int RunOnce() {
        const std::string& in = in_;
        const std::string& outPath = outPath_;
        if (!input_.Open(in)) return Fail(FailureKind::kSystem, in, input_.Error());
        if (!ReadAudioFile(input_, file_)) return Refuse("cannot read it");
        if (int refused = Judge(); refused != kExitOk) return refused;
        // Has to come before ReplacingFile touches outPath. The comparison is of files, not of
        // spelling, so another path to the same file is caught too.
        if (SameFile(in, outPath)) {
            return options_.Usage(err_,
                                  "OUT " + outPath + " is IN: fix never writes over its input");
        }
        // The converter knows its output frames and channels before it runs, which lets the size
        // be checked and the plan be described while nothing has been written yet.
        SampleConverter converter(file_, plan_);
        const uint64_t dataBytes =
            PlainDataBytes(converter.OutputFrames(), converter.OutputChannels());
        if (!FitsPlainWav(dataBytes)) {
            return Refuse("its samples in 16 bits would not fit a WAV file's 4 GiB");
        }
        // The plan is printed before the conversion and its outcome after it, since the number of
        // clipped samples is known only once the samples have gone through.
        if (!oneLine_) Describe(converter);

        ReplacingFile output;
        if (!output.Create(outPath)) return CannotWrite(outPath, output.Error());
        PlainWavWriter writer(output, static_cast<uint16_t>(converter.OutputChannels()),
                              converter.OutputRate(), converter.OutputFrames());
        // Leaving here skips Commit, so a conversion that broke off midway does not become OUT.
        if (!converter.Run(input_, writer)) return Refuse("reading its samples failed");
        if (!output.Commit()) return CannotWrite(outPath, output.Error());
        // Set once OUT is in place and not taken back. A record can therefore say written and
        // still carry a failing status, when the module cannot be asked or the verdict on OUT is
        // bad.
        record_.written = true;
        record_.frames = converter.OutputFrames();
        record_.rate = converter.OutputRate();
        record_.channels = converter.OutputChannels();
        record_.clipped = converter.Clipped();
        if (!oneLine_) {
            Converted(converter);
            out_ << "wrote " << outPath << " ("
                 << Counted(dataBytes + riff::kPlainWavHeaderSize, "byte") << ")\n";
        }
        return CheckThroughModule(converter);
    }

    // Keeps the reason for the JSON record as well as printing it, so a --json run still shows its
    // failures on the error stream. The subject goes to the message alone.
    int Fail(FailureKind kind, const std::string& subject, const std::string& reason) {
        record_.reason = reason;
        return ReportFailure(err_, kind, subject, reason);
    }

    int Refuse(const std::string& why) { return Fail(FailureKind::kRejected, in_, why); }

    // For failures to create or commit the output, where the user needs to know that OUT was left
    // as it was.
    int CannotWrite(const std::string& path, const std::string& reason) {
        return Fail(FailureKind::kSystem, path, reason + "; nothing was changed");
    }

    // Everything that makes the file one fix cannot write, before anything is written.
    int Judge() {
        // The checks run from the general to the particular: the kind of file, its encoding, its
        // chunks, its samples. Once the file has passed, the rest turns the command line into
        // plan_, so the converter must not be built before this returns kExitOk.
        if (file_.container == Container::kUnknown) {
            return Refuse(
                "not a WAV, AIFF, AU, W64 or CAF file (raw samples or another format): fix "
                "rewrites audio files only");
        }
        if (!file_.compressed.empty()) {
            // The advice below is a command line with the file's name in it. When this answers
            // with a reason why the name cannot be put there, the reason is printed instead of the
            // line.
            const std::string unadvisable = UnadvisableName(in_);
            if (!unadvisable.empty()) {
                return Refuse(file_.compressed +
                              " audio, which fix does not decode; ffmpeg does, and then fix, "
                              "but no line for them can be given: " +
                              unadvisable);
            }
            // The second suggested line needs a channel count even when the user gave none; it
            // then uses 2.
            return Refuse(file_.compressed +
                          " audio, which fix does not decode; ffmpeg does, and then fix:\n  " +
                          FfmpegLine(in_) + "\n  " +
                          FixDecodedLine(in_, channel_.rate.Hz(),
                                         channel_.channels != 0 ? channel_.channels : 2));
        }
        // Without a fmt or a data chunk there is nothing to decode, and the damage text says what
        // is wrong.
        if (file_.container == Container::kWav && (!file_.wav.hasFormat || !file_.wav.hasData)) {
            return Refuse(file_.damage);
        }
        if (!file_.Decodable()) {
            return Refuse(file_.damage.empty() ? file_.Undecodable()
                                               : file_.damage + "; " + file_.Undecodable());
        }
        if (file_.Frames() == 0)
            return Refuse("it holds no whole frame of samples: nothing to fix");
        plan_.dither = channel_.dither;
        // 0 tells the converter to keep the file's own rate.
        plan_.outRate = channel_.rateGiven ? static_cast<uint32_t>(channel_.rate.Hz()) : 0;
        std::string why;
        // --map decides the mapping by itself, and --channels beside it is only a cross-check:
        // --map 1,2 with --channels 6 stops with "--map names 2 channels, not 6". Without --map,
        // ChannelMapFor picks a mapping for the wanted count. With neither, plan_.map stays as it
        // was built and the channels are kept.
        if (!channel_.map.empty()) {
            // A bad list is a mistake on the command line and ends with the usage status. A count
            // that this file cannot be mapped onto is refused as a matter of the file, with the
            // rejected status.
            if (!ParseChannelMap(channel_.map, file_.channels, plan_.map, why)) {
                return options_.Usage(err_, why);
            }
            if (channel_.channels != 0 &&
                static_cast<long>(plan_.map.OutputChannels()) != channel_.channels) {
                return options_.Usage(err_, Printed("--map names %u channels, not %ld",
                                                    plan_.map.OutputChannels(), channel_.channels));
            }
        } else if (channel_.channels != 0 &&
                   !ChannelMapFor(file_.channels, static_cast<uint32_t>(channel_.channels),
                                  plan_.map, why, file_.channelMask)) {
            return Refuse(why);
        }
        return kExitOk;
    }

    // Tells the user, before the conversion starts, what will be changed, dropped or kept. It is
    // called for the single-file form; a batch prints one line per file instead.
    void Describe(const SampleConverter& converter) {
        out_ << in_ << ": " << ContainerName(file_.container) << ", "
             << EncodingName(file_.encoding) << ", " << Counted(file_.channels, "channel") << ", "
             << Hz(file_.sampleRate) << ", " << Counted(file_.Frames(), "frame") << "\n";
        if (file_.container == Container::kWav) DescribeWav();
        if (!file_.damage.empty()) out_ << "  " << file_.damage << ": kept what it holds\n";
        // Bytes left over after the last whole frame. With 4-byte frames, 1002 data bytes make 250
        // frames, and 1002 % 4 = 2 bytes are dropped.
        uint64_t partial = file_.dataBytes % file_.FrameBytes();
        if (partial != 0) {
            out_ << "  dropped " << Counted(partial, "byte") << " of a last, partial frame\n";
        }
        if (converter.Resamples()) {
            out_ << "  resampled " << Hz(file_.sampleRate) << " to " << Hz(converter.OutputRate())
                 << ": " << Counted(file_.Frames(), "frame")
                 << (file_.Frames() == 1 ? " becomes " : " become ")
                 << Grouped(converter.OutputFrames()) << "\n";
        }
        const ChannelMap& map = plan_.map;
        // At most one of the three branches speaks: a mean, a weighted mix, or a plain choice of
        // sources. A source list that equals the file's own order changes nothing and is not
        // mentioned.
        if (map.mean) {
            out_ << "  mixed " << file_.channels << " channels into one, their mean\n";
        } else if (!map.mixes.empty()) {
            // The scale comes from the worst case of one output: 1 + 0.707 + 0.707 = 2.414. Three
            // inputs at full scale with the same sign then add up to exactly full scale.
            out_ << "  mixed 5.1 down to stereo with the standard coefficients (ITU-R BS.775): "
                    "L + 0.707 C + 0.707 Ls, R + 0.707 C + 0.707 Rs, the LFE left out, all "
                    "scaled by 1/2.414 (-7.66 dB) so that it cannot clip\n";
        } else if (!map.sources.empty() && map.sources != SameChannels(file_.channels).sources) {
            std::string feeds;
            // Sources are numbered from 1, and 0 means silence: --map 2,0 is shown as "from 2,
            // silence".
            for (uint32_t source : map.sources) {
                feeds += (feeds.empty() ? "" : ", ") +
                         (source == 0 ? std::string("silence") : std::to_string(source));
            }
            out_ << "  mapped " << Counted(file_.channels, "channel") << " onto "
                 << map.OutputChannels() << ": from " << feeds << "\n";
            // Starts at 1 to match the numbering of the map, where 0 is not an input.
            for (uint32_t input = 1; input <= file_.channels; ++input) {
                if (map.LeavesOut(input)) {
                    out_ << "  left out " << ChannelName(input, file_.channelMask) << "\n";
                }
            }
        }
        // Dither matters only when samples are rounded, so an exact copy says nothing about it.
        if (!converter.Exact() && !plan_.dither) out_ << "  rounding without dither\n";
        KeptOwn();
    }

    // What the command line left as the file has it, so that the channel OUT is judged on at the
    // end is no surprise.
    void KeptOwn() {
        const bool rate = !channel_.rateGiven;
        // A --map fixes the channel count as much as --channels does, so either one means the
        // count was chosen by the user.
        const bool channels = channel_.channels == 0 && channel_.map.empty();
        if (!rate && !channels) return;
        out_ << "  no " << (rate ? "--rate" : "") << (rate && channels ? " or " : "")
             << (channels ? "--channels" : "") << " given: kept the file's own ";
        // With both left out for a stereo file this reads "kept the file's own rate, ..., and its
        // 2 channels". With only the rate left out it stops after the rate.
        if (rate) out_ << "rate, " << Hz(file_.sampleRate) << (channels ? ", and its " : "");
        if (channels) out_ << Counted(file_.channels, "channel");
        out_ << "\n";
    }

    // Reports what the plain layout of OUT loses from a WAV input: extra chunks, trailing bytes, a
    // wrong declared length and the speaker mask.
    void DescribeWav() {
        const WavLayout& layout = file_.wav;
        for (const std::string& id : layout.chunksBeforeData) {
            out_ << "  dropped the '" << id << "' chunk before the data\n";
        }
        // With data at offset 44 and 1000 bytes long, the data ends at 1044, and a file of 1100
        // bytes drops 56. The comparison below also keeps the unsigned subtraction from wrapping
        // when nothing follows the data.
        uint64_t dataEnd = layout.dataOffset + layout.DataBytes();
        if (layout.fileSize > dataEnd) {
            out_ << "  dropped " << layout.fileSize - dataEnd << " bytes after the data";
            for (const std::string& id : layout.chunksAfterData) out_ << " '" << id << "'";
            out_ << "\n";
        }
        // A recording cut short can declare more data than the file holds; the count of bytes
        // really there is the one used.
        if (layout.dataDeclared > layout.Streamed()) {
            out_ << "  the data chunk declares " << layout.dataDeclared << " bytes but the file "
                 << "holds " << layout.Streamed() << ": kept those\n";
        }
        if (layout.channelMask != 0 && plan_.map.mixes.empty()) {
            out_ << Printed(
                "  dropped the channel mask 0x%X: plain PCM names no speaker layout; "
                "the channels keep their order\n",
                layout.channelMask);
        }
    }

    // Must follow converter.Run, because the clipped count is gathered while samples are
    // converted.
    void Converted(const SampleConverter& converter) {
        if (converter.Exact()) {
            out_ << "  kept " << Counted(converter.OutputFrames(), "frame")
                 << " sample for sample\n";
        } else {
            out_ << "  converted " << Counted(converter.OutputFrames(), "frame") << " to 16 bits "
                 << (plan_.dither ? "with TPDF dither" : "rounded to nearest") << ", "
                 << Counted(converter.Clipped(), "sample") << " clipped\n";
        }
    }

    // Asks the module to open the finished OUT and judges it by that answer. It reads outPath_
    // from disk, so it must run after Commit. A failure here changes the exit status but leaves
    // OUT in place.
    int CheckThroughModule(const SampleConverter& converter) {
        const long rate = converter.OutputRate();
        // A rate no channel runs at is asked of the default channel.
        host::ChannelRate channelRate;
        // False when the file kept a rate that no channel has, such as 32000 Hz; channelRate then
        // stays at its default. This cannot happen with --rate, whose choices are the channel
        // rates themselves.
        const bool known = host::ChannelRate::FromHz(rate, channelRate);
        // Bytes per frame at 16 bits, the unit --bandwidth uses: 2 channels give 4.
        const long bandwidth = 2L * converter.OutputChannels();
        ModuleAnswer answer;
        Failure failure;
        if (!AskModule(options_.Text("--module"), outPath_, bandwidth, channelRate, failure,
                       answer)) {
            return Fail(failure.kind, failure.subject, failure.reason);
        }
        // Whether the module took the file is kept apart from the verdict. The exit status follows
        // the verdict, so an accepted file that would play at the wrong speed can still end as
        // rejected.
        record_.accepted = answer.Accepted();
        // OUT judged as check judges a file, on the channel it was made for.
        FileReport made = InspectFile(outPath_, bandwidth, channelRate);
        // The module's answer goes into the report before the verdict and its line are drawn from
        // that report.
        ModuleFindings(made, answer);
        made.rateSource = channel_.rateGiven ? FileReport::Source::kGiven
                          : known            ? FileReport::Source::kFile
                                             : FileReport::Source::kDefault;
        made.bandwidthSource =
            channel_.channels != 0 ? FileReport::Source::kGiven : FileReport::Source::kFile;
        const Verdict verdict = JudgeFile(made, answer);
        // The record holds a bare pointer, so the word has to outlive this call; it is read again
        // when the JSON is written.
        record_.verdict = VerdictWord(verdict);
        std::string line = VerdictLine(made, verdict);
        if (!known) {
            line += Printed(
                ": at %s Hz it plays at the wrong speed on every channel; give "
                "--rate %ld or --rate %ld",
                Grouped(static_cast<unsigned long long>(rate)).c_str(),
                host::ChannelRate::kRatesHz[0], host::ChannelRate::kRatesHz[1]);
        }
        if (oneLine_) {
            // A line per file as it is done, so a batch stopped midway says which are whole.
            out_ << in_ << " -> " << outPath_ << ": " << line << std::endl;
        } else {
            for (const host::CallRecord& call : answer.Calls()) {
                out_ << "  module: " << DescribeCall(call) << "\n";
            }
            for (const Finding& finding : made.findings) {
                // What the wrong speed means is said once, on the last line.
                if (finding.id == "rate-mismatch" && !known) continue;
                out_ << (finding.severity == Severity::kProblem ? "  problem: " : "  warning: ")
                     << finding.text << "\n";
            }
            out_ << "  module: " << (answer.Accepted() ? "accepted" : "REJECTED") << "\n";
            out_ << "  " << line << "\n";
        }
        return verdict.plays ? kExitOk : kExitRejected;
    }

    // The references belong to the caller and must outlive this object. The members from in_ down
    // are the state of the one file being fixed.
    const ParsedArguments& options_;
    const Channel& channel_;
    // True in a batch, where each file gets a single line instead of the full description.
    const bool oneLine_;
    std::ostream& out_;
    std::ostream& err_;
    FixRecord& record_;
    std::string in_;
    std::string outPath_;
    // Opened at the start of RunOnce and read again by the converter, so it must stay open until
    // the samples are through.
    InputFile input_;
    AudioFile file_;
    // Filled in by Judge and read by the converter and the descriptions.
    ConversionPlan plan_;
};

// The name a file lands on in DIR: its own, with .wav for whatever it ended in.
std::string LandingName(const std::string& dir, const std::string& file) {
    // Both separators are looked for on every platform. With "out" as DIR, "b/take.1.aiff" becomes
    // "out/take.1.wav": only the last extension is replaced.
    size_t slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A dot in first place starts a name rather than an extension, so ".take" becomes ".take.wav"
    // and not a bare ".wav".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    // An empty DIR is treated as if it ended in a separator; adding a slash would turn a relative
    // name into one at the root.
    char last = dir.empty() ? '/' : dir.back();
    return dir + (last == '/' || last == '\\' ? "" : "/") + name + ".wav";
}

// Names as the file system compares them: Windows ignores case.
std::string Comparable(std::string name) {
#if defined(_WIN32)
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    return name;
}

// Works in two passes: it names and checks every target first, then fixes the files one by one. A
// usage error therefore stops the batch with no file written, while a failure in the second pass
// ends only that file.
int FixBatch(const ParsedArguments& options, const Channel& channel,
             const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    const std::string dir = options.Text("--out-dir");
    if (files.empty()) return options.Usage(err, "fix --out-dir takes one or more files");
    // A folder that is not there yet is made, in a parent that is; never a chain of them.
    if (!IsDirectory(dir) && !MakeDirectory(dir)) {
        // errno is read straight after MakeDirectory, before another call can replace it.
        return ReportFailure(err, FailureKind::kSystem, dir, std::strerror(errno));
    }
    // Every clash is found before anything is written.
    std::vector<std::string> targets;
    std::set<std::string> seen;
    for (const std::string& file : files) {
        // targets runs parallel to files: the same index names an input and its output.
        targets.push_back(LandingName(dir, file));
        // "a/take.aiff" and "b/take.wav" both land on "take.wav", and the second would silently
        // replace the first.
        if (!seen.insert(Comparable(targets.back())).second) {
            return options.Usage(
                err, file + " and another input would both be written to " + targets.back());
        }
    }
    // Each target is compared with all inputs, not just its own, since writing over a later input
    // would destroy it before its turn came.
    for (const std::string& target : targets) {
        for (const std::string& file : files) {
            if (SameFile(file, target)) {
                return options.Usage(
                    err, target + " is the input " + file + ": fix never writes over its input");
            }
        }
    }
    int worst = kExitOk;
    size_t accepted = 0;
    const bool json = options.Flag("--json");
    // Takes the text lines when --json is given, so that standard output carries the JSON document
    // alone. Failures still go to err.
    std::ostringstream ignored;
    // Sized up front because each Fixer writes through a reference to its element. The order of
    // the records is the order of the files.
    std::vector<FixRecord> records(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        int status = Fixer(options, channel, true, json ? ignored : out, err, records[i])
                         .Run(files[i], targets[i]);
        // Counts files whose finished output plays as intended, which is narrower than files
        // written.
        if (status == kExitOk) ++accepted;
        // Statuses are ranked by their number: one refused file (1) and one unreadable file (3)
        // make the batch end with 3.
        worst = std::max(worst, status);
    }
    if (json) {
        out << FixJson(records, dir);
    } else {
        out << accepted << " of " << files.size() << " files fixed, playing as intended, in " << dir
            << "\n";
    }
    return worst;
}

}  // namespace

// Settles the options into one Channel, then hands over to the batch or to a single Fixer.
// Contradictions that need no file to be opened are reported here.
int FixCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(FixTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    Channel channel;
    channel.rateGiven = options.Rate("--rate", channel.rate);
    channel.channels = options.Whole("--channels");
    channel.map = options.Text("--map");
    channel.dither = !options.Flag("--no-dither");
    // Bandwidth is turned into channels at once, so the code after this knows one unit: 4 becomes
    // 2 channels, and 3 is refused as odd. Giving both options is fine when they agree, as
    // --bandwidth 4 with --channels 2 does.
    if (long bandwidth = options.Whole("--bandwidth"); bandwidth != 0) {
        if (bandwidth % 2 != 0) {
            return options.Usage(err, "--bandwidth " + std::to_string(bandwidth) +
                                          " holds no whole number of 16-bit channels");
        }
        if (channel.channels != 0 && channel.channels != bandwidth / 2) {
            return options.Usage(err, "--bandwidth and --channels name different channels");
        }
        channel.channels = bandwidth / 2;
    }
    // Expanded before the operands are counted, so the checks below see the names a pattern
    // matched.
    std::vector<std::string> files = ExpandWildcards(options.Operands());
    if (!options.Text("--out-dir").empty()) return FixBatch(options, channel, files, out, err);
    if (files.size() != 2)
        return options.Usage(err, "fix takes IN and OUT, or --out-dir DIR FILE...");
    // A list of one, so that the single form prints its JSON through the same function as a batch.
    std::vector<FixRecord> records(1);
    if (!options.Flag("--json")) {
        return Fixer(options, channel, false, out, err, records[0]).Run(files[0], files[1]);
    }
    std::ostringstream ignored;
    int status = Fixer(options, channel, false, ignored, err, records[0]).Run(files[0], files[1]);
    // Printed whatever the status is, so a failed fix still yields a document. The empty string
    // stands where a batch gives its folder.
    out << FixJson(records, "");
    return status;
}

}  // namespace tool
