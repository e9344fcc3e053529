// `sonaq-host compare SENT RECEIVED`: whether the audio played into the bus arrived intact at the
// other end. It lines RECEIVED up with SENT and reports the latency, the clocks' drift, each
// channel's gain, polarity and match, the residual's SNR, and every dropout and glitch; a dropout
// or a glitch is damage, the figures are judged only against tolerances the user gives.
#include <cmath>

#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/file_operands.h"
#include "cli/plot_window.h"
#include "compare/compare_plot.h"
#include "compare/compare_report.h"
#include "compare/comparison.h"
#include "compare/identical_samples.h"
#include "compare/recording.h"
#include "formats/replacing_file.h"
#include "util/json_writer.h"
#include "util/progress_line.h"
#include "util/text_format.h"

namespace tool {

const CommandTable& CompareTable() {
    static const CommandTable table = {
        "compare",
        "SENT RECEIVED",
        "tell whether RECEIVED carries SENT intact",
        {
            {"--raw-rate", ValueType::kPositive, "HZ", "48000",
             "the sample rate of a raw input (big-endian 16-bit)"},
            {"--raw-channels", ValueType::kWhole, "N", "2", "the channels of a raw input", 1, 256},
            {"--max-latency", ValueType::kPositive, "S", "3",
             "how far either way the latency is searched, in seconds"},
            {"--max-latency-ms", ValueType::kPositive, "MS", nullptr,
             "damage when the latency is larger"},
            {"--max-drift-ppm", ValueType::kPositive, "PPM", nullptr,
             "damage when the clocks differ by more"},
            {"--min-snr-db", ValueType::kPositive, "DB", nullptr, "damage when the SNR is lower"},
            {"--max-dropout-ms", ValueType::kPositive, "MS", nullptr,
             "allow dropouts up to this long (default: none)"},
            {"--partial", ValueType::kFlag, nullptr, nullptr,
             "RECEIVED was meant to hold a part of SENT: SENT missing at either end is no damage"},
            {"--json", ValueType::kFlag, nullptr, nullptr, "one JSON document instead"},
            {"--verbose", ValueType::kFlag, nullptr, nullptr,
             "also list what each pass chose and by what figures"},
            PlotOption("draw both, lined up, a lane per channel, with every\ndropout and glitch "
                       "marked; below, the latency along the\nfile, the residual's level and the "
                       "first events up close"),
            PlotWidthOption(),
            PlotFromOption(),
            PlotToOption(),
        }};
    return table;
}

namespace {

// A pair that cannot be judged is said on the error stream (status 4) and, where a batch reads
// the document, there too: its verdict and why, so that the batch need not read the error stream.
int CannotJudge(std::ostream& out, std::ostream& err, bool json, const std::string& subject,
                const std::string& reason) {
    if (json) {
        JsonWriter document;
        document.BeginObject();
        document.Key("verdict");
        document.Text("cannot-judge");
        document.Key("reasons");
        document.BeginArray();
        document.String(subject.empty() ? reason : subject + ": " + reason);
        document.EndArray();
        document.EndObject();
        out << document.Finish();
    }
    return ReportFailure(err, FailureKind::kCannotJudge, subject, reason);
}

// A file that cannot be read is said in the system's words (status 3); one whose samples this
// tool does not decode cannot be judged (status 4).
int CannotOpen(std::ostream& out, std::ostream& err, bool json, const Recording& recording,
               const std::string& file, const char* role, const std::string& why) {
    if (recording.Unreadable()) return ReportFailure(err, FailureKind::kSystem, file, why);
    return CannotJudge(out, err, json, file, std::string(role) + ": " + why);
}

}  // namespace

int CompareCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(CompareTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    const std::vector<std::string> files = ExpandWildcards(options.Operands());
    if (files.size() != 2) return options.Usage(err, "compare takes SENT and RECEIVED");
    const double rawRate = options.Positive("--raw-rate");
    if (rawRate < 1000 || rawRate > 768000) {
        return options.Usage(err, Printed("--raw-rate %g is no audio rate", rawRate));
    }
    const auto rawChannels = static_cast<uint32_t>(options.Whole("--raw-channels"));
    PlotWindow window;
    if (!ReadPlotWindow(options, window, err)) return kExitUsage;
    const bool json = options.Flag("--json");
    const std::string plotPath = options.Text("--plot");
    Recording sent, received;
    std::string why;
    if (!plotPath.empty() && !CanReplace(plotPath, why)) {
        return ReportFailure(err, FailureKind::kSystem, plotPath, why);
    }
    if (!sent.Open(files[0], rawRate, rawChannels, why)) {
        return CannotOpen(out, err, json, sent, files[0], "SENT", why);
    }
    if (!received.Open(files[1], rawRate, rawChannels, why)) {
        return CannotOpen(out, err, json, received, files[1], "RECEIVED", why);
    }
    CompareSettings settings;
    settings.maxLatency = options.Positive("--max-latency");
    // On a terminal, a line says which pass is under way and how far it has come.
    ProgressLine progress(err);
    settings.progress = [&progress](const char* pass, double done) {
        progress.Show(Printed("  compare: %s, %.0f %%", pass, 100 * done));
    };
    Comparison c = Compare(sent, received, settings);
    if (!c.aligned) {
        progress.Clear();
        return CannotJudge(out, err, json, "", c.problem);
    }
    MarkIdenticalSamples(sent, received, c, settings.progress);
    progress.Clear();
    Tolerances allowed;
    allowed.latencyMs = options.Positive("--max-latency-ms");
    allowed.driftPpm = options.Positive("--max-drift-ppm");
    allowed.snrDb = options.Positive("--min-snr-db");
    allowed.dropoutMs = options.Positive("--max-dropout-ms");
    // A tolerance for a figure that could not be measured cannot be judged: no guess passes it.
    if (c.ambiguous && (allowed.latencyMs > 0 || allowed.driftPpm > 0)) {
        return CannotJudge(
            out, err, json, "",
            std::string(allowed.latencyMs > 0 ? "--max-latency-ms" : "--max-drift-ppm") +
                " cannot be judged: SENT is too periodic to place in RECEIVED, "
                "so its latency and drift are not measured");
    }
    allowed.partial = options.Flag("--partial");
    std::vector<std::string> reasons = Reasons(c, allowed, sent.Channels());
    if (!plotPath.empty()) {
        const std::string snr =
            c.identical ? "identical sample for sample" : Printed("SNR %.1f dB", c.snrDb);
        std::string title =
            c.ambiguous ? Printed(
                              "%s against %s - latency ambiguous (SENT too periodic to place), SNR "
                              "%.1f dB, %s",
                              files[0].c_str(), files[1].c_str(), c.snrDb,
                              reasons.empty() ? "intact" : "damaged")
                        : Printed("%s against %s - latency %.3f ms, drift %+.1f ppm, %s, %s",
                                  files[0].c_str(), files[1].c_str(), c.latencyMs, c.driftPpm,
                                  snr.c_str(), reasons.empty() ? "intact" : "damaged");
        Failure failure;
        if (!WriteComparePlot(plotPath, sent, received, c, title,
                              static_cast<size_t>(options.Whole("--plot-width")), window, failure,
                              settings.progress)) {
            progress.Clear();
            return ReportFailure(err, failure);
        }
    }
    progress.Clear();
    out << (json ? Json(sent, received, c, reasons)
                 : Text(files[0], sent, files[1], received, c, reasons, options.Flag("--verbose")));
    return reasons.empty() ? kExitOk : kExitRejected;
}

}  // namespace tool
