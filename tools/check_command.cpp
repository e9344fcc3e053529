// `sonaq-host check`: tells before a bench session whether the module takes each file, and what
// about it a user should know that the module itself does not say.
#include "commands.h"
#include "host_session.h"
#include "module_session.h"
#include "timeline.h"
#include "wav_inspect.h"

namespace tool {

const CommandSpec& CheckSpec() {
    static const CommandSpec spec = {
        "check",
        "FILE...",
        "tell whether the module will take each file",
        {
            ModuleOption(),
            {"--bandwidth", ValueType::kWhole, "N", nullptr,
             "bytes per frame of the stream (default: from each file)", 1, 1 << 16},
            {"--rate", ValueType::kWhole, "44100|48000", "48000", "the channel's sample rate", 0,
             1 << 30},
        }};
    return spec;
}

namespace {

constexpr uint16_t kExtensibleTag = 0xFFFE;

std::string Join(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : ", ") + word;
    return joined;
}

// Findings read from the file by the tool itself.
std::vector<std::string> Findings(const std::string& file, long channelRate) {
    std::vector<std::string> findings;
    WavInfo info;
    if (!InspectWav(file, info)) return findings;
    if (!IsWavName(file)) {
        if (info.riff) {
            findings.push_back(
                "the name does not end in .wav but the file starts with a RIFF header: its header "
                "would be streamed as samples, unswapped");
        }
        if (info.fileSize % 2 != 0) {
            findings.push_back("odd length (" + std::to_string(info.fileSize) +
                               " bytes): a loop shifts the byte pairing at every restart");
        }
        return findings;
    }
    if (!info.riff || !info.hasFormat) return findings;
    if (info.formatTag == kExtensibleTag) {
        findings.push_back(
            "extensible format header (tag 0xFFFE), which the module rejects: rewrite it as "
            "plain PCM, format tag 1 with a 16-byte fmt chunk and 16 bits per sample");
    }
    if (info.sampleRate != static_cast<uint32_t>(channelRate)) {
        findings.push_back("sample rate " + std::to_string(info.sampleRate) +
                           " Hz differs from the channel's " + std::to_string(channelRate) +
                           " Hz: it would sound high- or low-pitched");
    }
    if (info.chunksBeforeData.size() > 1) {
        findings.push_back("chunks before the data chunk: " + Join(info.chunksBeforeData) +
                           "; the module skips only one");
    }
    if (!info.hasData) return findings;
    uint64_t available = info.fileSize - info.dataOffset;
    if (info.dataDeclared > available) {
        findings.push_back("the data chunk declares " + std::to_string(info.dataDeclared) +
                           " bytes but the file holds " + std::to_string(available) +
                           " after its header");
    } else if (info.dataDeclared < available) {
        std::string after =
            info.chunksAfterData.empty() ? "" : " (" + Join(info.chunksAfterData) + ")";
        findings.push_back(std::to_string(available - info.dataDeclared) +
                           " bytes after the data chunk" + after +
                           " would be streamed as samples: the module plays a file to its "
                           "physical end");
    }
    if (available % 2 != 0) {
        findings.push_back("odd number of bytes from the first sample to the end (" +
                           std::to_string(available) +
                           "): a loop shifts the byte pairing at every restart");
    }
    return findings;
}

}  // namespace

int CheckCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(CheckSpec(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    long givenBandwidth = options.Whole("--bandwidth");
    long rate = options.Whole("--rate");
    const std::vector<std::string>& files = options.Operands();
    if (rate != 44100 && rate != 48000) return UsageError(err, "--rate takes 44100 or 48000");
    if (files.empty()) return UsageError(err, "check takes one or more files");

    bool allAccepted = true;
    for (const std::string& file : files) {
        long bandwidth = givenBandwidth > 0 ? givenBandwidth : DefaultBandwidth(file);
        out << file << " (bandwidth " << bandwidth << ", " << rate << " Hz)\n";
        bool accepted = false;
        {
            host::HostSession session;
            if (!LoadModule(session, options, err)) return kExitSystem;
            session.stream.sampleRateSelector = rate == 48000 ? 1 : 0;
            session.transcript.observer = [&](const host::CallRecord& call) {
                if (call.IsState(1)) accepted = true;
                std::string shown = DescribeCall(call);
                if (!shown.empty() && !call.IsState(0)) out << "  module: " << shown << "\n";
            };
            session.BindStream();
            session.BindScript();
            session.Open(static_cast<uint32_t>(bandwidth));
            session.SetFile(file);
            session.Close();
        }
        for (const std::string& finding : Findings(file, rate)) {
            out << "  note:   " << finding << "\n";
        }
        out << "  " << (accepted ? "accepted" : "REJECTED") << "\n";
        allAccepted = allAccepted && accepted;
    }
    return allAccepted ? kExitOk : kExitRejected;
}

}  // namespace tool
