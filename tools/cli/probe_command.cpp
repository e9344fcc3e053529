// `sonaq-host probe`: writes the test signal compare measures best with (signal/probe_signal.h),
// to be fixed for the channel, played through the bus and recorded at the other end.
#include <algorithm>
#include <vector>

#include "cli/commands.h"
#include "cli/failure_report.h"
#include "formats/wav_writer.h"
#include "signal/probe_signal.h"
#include "util/text_format.h"

namespace tool {

// The table is built on the first call and shared by reference afterwards. The last two values of
// the --channels row are its bounds, 1 and kMostChannels.
const CommandTable& ProbeTable() {
    static const CommandTable table = {
        "probe",
        "OUT.wav",
        "write a test signal made for compare",
        {
            {"--seconds", ValueType::kPositive, "S", "10",
             "how long: 3 s or more, and 2.2 s + 50 ms a channel"},
            RateOption("48000", "its sample rate"),
            {"--channels", ValueType::kWhole, "N", "2", "channels, each with its own marker", 1,
             ProbeSignal::kMostChannels},
        }};
    return table;
}

// Settles every option before the output file is created, then makes and writes the signal block
// by block, so memory does not grow with --seconds.
int ProbeCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(ProbeTable(), arguments);
    // Parsing may already have settled the answer; its exit status is then returned before any
    // operand or value is read.
    if (options.Finished()) return options.Answer(out, err);
    if (options.Operands().size() != 1) return options.Usage(err, "probe writes one file");
    const double seconds = options.Positive("--seconds");
    const uint32_t channels = static_cast<uint32_t>(options.Whole("--channels"));
    // The shortest length depends on the channel count, so it can only be tested once both options
    // are read. By the help text, 2 channels need 3 s, while 20 need 2.2 + 20 * 0.05 = 3.2 s.
    const double shortest = ProbeSignal::ShortestSeconds(channels);
    if (seconds < shortest) {
        return options.Usage(err, Printed("a probe of %s lasts %g s or more",
                                          Counted(channels, "channel").c_str(), shortest));
    }
    host::ChannelRate rate;
    options.Rate("--rate", rate);
    const std::string& path = options.Operands()[0];
    ProbeSignal probe(static_cast<double>(rate.Hz()), channels, seconds);
    WavWriter writer;
    if (!writer.Create(path, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate.Hz()))) {
        return ReportFailure(err, FailureKind::kSystem, path, writer.Error());
    }
    std::vector<int16_t> block;
    constexpr size_t kBlock = 4096;
    for (uint64_t done = 0; done < probe.Frames(); done += kBlock) {
        // The last block is cut to what is left: 480000 frames make 117 full blocks and one of
        // 768. The minimum is taken in 64 bits, before the narrowing to size_t.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kBlock, probe.Frames() - done));
        probe.Next(count, block);
        writer.Frames(block.data(), count);
    }
    // Closing comes before the report, so "wrote" is not printed for a file that failed to close.
    if (!writer.Close()) return ReportFailure(err, FailureKind::kSystem, path, writer.Error());
    // MarkerAt counts channels from 0, the printed text from 1.
    out << "wrote " << path << ": " << Fixed(seconds, 3) << " s, " << Counted(channels, "channel")
        << " at " << Hz(static_cast<double>(rate.Hz())) << "\n"
        << "  markers: channel 1 at " << Fixed(probe.MarkerAt(0), 2)
        << " s, each next 50 ms later\n"
        << "  programme: " << Fixed(probe.ProgrammeFrom(), 2) << " s to "
        << Fixed(probe.SweepFrom(), 2) << " s; sweep: to " << Fixed(probe.SweepTo(), 2) << " s\n";
    return kExitOk;
}

}  // namespace tool
