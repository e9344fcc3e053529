// `sonaq-host fix IN OUT`: writes OUT as a file the module takes and plays exactly: plain 16-bit
// PCM, the data chunk right after a 16-byte fmt chunk, nothing after the data, whole frames.
// 16-bit samples are copied sample for sample; others are converted. IN is never changed, and
// OUT appears only when it was written whole.
#include <cstring>
#include <vector>

#include "cli/commands.h"
#include "cli/file_operands.h"
#include "module/call_words.h"
#include "module/module_session.h"
#include "report/mend_lines.h"
#include "riff_header.h"
#include "util/text_format.h"
#include "wav/input_file.h"
#include "wav/pcm16_converter.h"
#include "wav/plain_wav_writer.h"
#include "wav/replacing_file.h"
#include "wav/wav_layout.h"

namespace tool {

const CommandTable& FixTable() {
    static const CommandTable table = {
        "fix",
        "IN OUT",
        "write OUT as a plain 16-bit PCM WAV file the module plays\nas intended, then check it "
        "through the module",
        {
            ModuleOption(),
            RateOption(nullptr, "refuse a file of another rate (fix does not resample)"),
            {"--no-dither", ValueType::kFlag, nullptr, nullptr,
             "round deeper samples to nearest instead of adding\nTPDF dither"},
        }};
    return table;
}

namespace {

class Fixer {
  public:
    Fixer(const ParsedArguments& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    int Run(const std::string& in, const std::string& outPath, long rate, bool dither) {
        in_ = in;
        if (IsDirectory(in)) return Refuse("a directory, not a file");
        if (!input_.Open(in) || !ReadWavLayout(input_, layout_)) return Refuse("cannot read it");
        if (int refused = Judge(rate); refused != kExitOk) return refused;
        if (SameFile(in, outPath)) {
            return UsageError(err_, "OUT " + outPath + " is IN: fix never writes over its input");
        }
        Describe(dither);

        ReplacingFile output;
        if (!output.Create(outPath)) return CannotWrite(outPath);
        Pcm16Converter converter(encoding_, dither);
        if (!WritePlainWav(input_, layout_, converter, output)) {
            return Refuse("reading its samples failed");
        }
        if (!output.Commit()) return CannotWrite(outPath);

        if (IsExactIn16Bits(encoding_)) {
            out_ << "  kept " << layout_.Frames() << " frames sample for sample\n";
        } else {
            out_ << "  converted " << layout_.Frames() << " frames to 16 bits "
                 << (dither ? "with TPDF dither" : "rounded to nearest") << ", "
                 << converter.Clipped() << " samples clipped\n";
        }
        out_ << "wrote " << outPath << " (" << PlainDataBytes(layout_) + riff::kPlainWavHeaderSize
             << " bytes)\n";
        return CheckThroughModule(outPath, rate);
    }

  private:
    int Refuse(const std::string& why) {
        err_ << "sonaq-host: " << in_ << ": " << why << "\n";
        return kExitRejected;
    }

    int CannotWrite(const std::string& path) {
        err_ << "sonaq-host: cannot write " << path << "; nothing was changed\n";
        return kExitSystem;
    }

    // Everything that makes the file one fix cannot write, before anything is written.
    int Judge(long rate) {
        if (!layout_.riff) {
            unsigned char magic[4] = {};
            bool aiff = input_.ReadAt(0, magic, 4) && std::memcmp(magic, "FORM", 4) == 0;
            return Refuse(std::string("not a RIFF/WAVE file (") +
                          (aiff ? "an AIFF file" : "raw samples or another format") +
                          "): fix rewrites WAV files only");
        }
        if (!layout_.hasFormat || !layout_.hasData) return Refuse(layout_.damage);
        encoding_ = EncodingOf(layout_);
        if (encoding_ == SampleEncoding::kUnsupported || layout_.sampleRate == 0) {
            return Refuse(
                Printed("format tag 0x%04X with %u bits per sample, %u Hz: fix cannot "
                        "convert these samples",
                        layout_.SampleTag(), layout_.bitsPerSample, layout_.sampleRate));
        }
        if (rate != 0 && layout_.sampleRate != static_cast<uint32_t>(rate)) {
            err_ << "sonaq-host: " << in_ << ": sample rate " << layout_.sampleRate << " Hz, not "
                 << rate << " Hz; fix does not resample. With sox:\n  " << SoxLine(in_, rate)
                 << "\n";
            return kExitRejected;
        }
        if (PlainDataBytes(layout_) > 0xFFFFFFFFull - riff::kPlainWavHeaderSize) {
            return Refuse("its samples in 16 bits would not fit a WAV file's 4 GiB");
        }
        return kExitOk;
    }

    void Describe(bool dither) {
        out_ << in_ << ": " << EncodingName(encoding_) << ", " << layout_.channels << " channels, "
             << layout_.sampleRate << " Hz, " << layout_.Frames() << " frames\n";
        for (const std::string& id : layout_.chunksBeforeData) {
            out_ << "  dropped the '" << id << "' chunk before the data\n";
        }
        uint64_t dataEnd = layout_.dataOffset + layout_.DataBytes();
        if (layout_.fileSize > dataEnd) {
            out_ << "  dropped " << layout_.fileSize - dataEnd << " bytes after the data";
            for (const std::string& id : layout_.chunksAfterData) out_ << " '" << id << "'";
            out_ << "\n";
        }
        if (layout_.dataDeclared > layout_.Streamed()) {
            out_ << "  the data chunk declares " << layout_.dataDeclared << " bytes but the file "
                 << "holds " << layout_.Streamed() << ": kept those\n";
        }
        uint64_t partial = layout_.DataBytes() % layout_.FrameBytes();
        if (partial != 0) out_ << "  dropped " << partial << " bytes of a last, partial frame\n";
        if (layout_.channelMask != 0) {
            out_ << Printed(
                "  dropped the channel mask 0x%X: plain PCM names no speaker layout; "
                "the channels keep their order\n",
                layout_.channelMask);
        }
        if (!IsExactIn16Bits(encoding_) && !dither) out_ << "  rounding without dither\n";
    }

    int CheckThroughModule(const std::string& path, long rate) {
        long channelRate = rate != 0 ? rate : (layout_.sampleRate == 44100 ? 44100 : 48000);
        ModuleAnswer answer;
        if (!AskModule(options_.Text("--module"), path, 2L * layout_.channels, channelRate, err_,
                       answer)) {
            return kExitSystem;
        }
        for (const host::CallRecord& call : answer.calls) {
            out_ << "  module: " << DescribeCall(call) << "\n";
        }
        out_ << "  " << (answer.accepted ? "accepted" : "REJECTED") << "\n";
        return answer.accepted ? kExitOk : kExitRejected;
    }

    const ParsedArguments& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::string in_;
    InputFile input_;
    WavLayout layout_;
    SampleEncoding encoding_ = SampleEncoding::kUnsupported;
};

}  // namespace

int FixCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(FixTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    long rate = options.Whole("--rate");
    std::vector<std::string> files = ExpandWildcards(options.Operands());
    if (files.size() != 2) return UsageError(err, "fix takes IN and OUT");
    return Fixer(options, out, err).Run(files[0], files[1], rate, !options.Flag("--no-dither"));
}

}  // namespace tool
