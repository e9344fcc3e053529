// `sonaq-host check`: tells before a bench session whether the module takes each file, and what
// about it a user should know that the module itself does not say.
#include <sstream>

#include "commands.h"
#include "file_report.h"
#include "module_check.h"
#include "wav_layout.h"

namespace tool {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const CommandTable& CheckTable() {
    static const CommandTable table = {
        "check",
        "FILE...",
        "tell whether the module will take each file, with its\nformat, levels, silence, loop "
        "seam and what to mend",
        {
            ModuleOption(),
            {"--bandwidth", ValueType::kWhole, "N", nullptr,
             "bytes per frame of the stream (default: from each file)", 1, 1 << 16},
            {"--rate", ValueType::kWhole, "44100|48000", "48000", "the channel's sample rate", 0,
             1 << 30},
            {"--json", ValueType::kFlag, nullptr, nullptr,
             "one JSON document with a report per file instead"},
            PlotOption("also play the one file once and draw it as play --plot does"),
            PlotWidthOption(),
        }};
    return table;
}

namespace {

// Plays the file once through `play`, silently, for its plot.
bool PlotOnce(const ParsedArguments& options, const std::string& file, long bandwidth, long rate,
              std::ostream& err) {
    Arguments play = {file,
                      "--plot",
                      options.Text("--plot"),
                      "--plot-width",
                      options.Text("--plot-width"),
                      "--rate",
                      std::to_string(rate)};
    // A bandwidth of zero or less means that the user gave none; play then receives no such option
    // and settles it itself.
    if (bandwidth > 0) play.insert(play.end(), {"--bandwidth", std::to_string(bandwidth)});
    std::string module = options.Text("--module");
    if (!module.empty()) play.insert(play.end(), {"--module", module});
    // Takes what play prints so that it does not mix with the report; its errors still reach err.
    std::ostringstream ignored;
    // Only a system failure counts against the plot; any other exit code of play is taken as done.
    return PlayCommand(play, ignored, err) != kExitSystem;
}

}  // namespace

// Asks the module about each file, joins its answer with the tool's own inspection and prints the
// reports. A system failure ends the command at once, whereas a rejected file only changes the
// exit code after the rest have been checked.
int CheckCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(CheckTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    long givenBandwidth = options.Whole("--bandwidth");
    long rate = options.Whole("--rate");
    bool json = options.Flag("--json");
    const std::vector<std::string>& files = options.Operands();
    // The table's range for this option is much wider than the two rates allowed, so the exact
    // values are checked here.
    if (rate != 44100 && rate != 48000) return UsageError(err, "--rate takes 44100 or 48000");
    if (files.empty()) return UsageError(err, "check takes one or more files");
    std::string plot = options.Text("--plot");
    if (!plot.empty() && files.size() != 1) return UsageError(err, "check --plot takes one file");

    bool allAccepted = true;
    std::vector<FileReport> reports;
    for (const std::string& file : files) {
        long bandwidth = givenBandwidth > 0 ? givenBandwidth : DefaultBandwidth(file);
        ModuleAnswer answer;
        // Leaving here drops the files that follow. Text reports of earlier files are already out
        // by then, but with --json nothing has been printed yet.
        if (!AskModule(options, file, bandwidth, rate, err, answer)) return kExitSystem;
        FileReport report = InspectFile(file, bandwidth, rate);
        // Whether the file is accepted is the module's verdict, so it is filled in from the answer
        // and not from the inspection.
        report.accepted = answer.accepted;
        report.module = answer.calls;
        allAccepted = allAccepted && report.accepted;
        if (json) {
            reports.push_back(report);
        } else {
            out << ReportText(report);
        }
    }
    if (json) out << ReportJson(reports);
    // The plot comes after the report and is skipped for a rejected file, which would have nothing
    // to play. It gets the bandwidth as the user gave it, not the one derived from the file.
    if (!plot.empty() && allAccepted && !PlotOnce(options, files[0], givenBandwidth, rate, err)) {
        return kExitSystem;
    }
    return allAccepted ? kExitOk : kExitRejected;
}

}  // namespace tool
