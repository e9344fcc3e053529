// `sonaq-host check`: tells before a bench session whether the module takes each file, and what
// about it a user should know that the module itself does not say.
#include <algorithm>

#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/file_operands.h"
#include "cli/plot_window.h"
#include "formats/input_file.h"
#include "formats/replacing_file.h"
#include "formats/wav_layout.h"
#include "module/module_session.h"
#include "module/playback.h"
#include "plot/loop_seam.h"
#include "plot/playback_plot.h"
#include "plot/plot_marks.h"
#include "report/check_report.h"
#include "report/findings.h"
#include "report/verdict.h"

namespace tool {

// Judges each named file by what the module answers and by what the tool finds in the file itself,
// then prints a text report per file or one JSON document for all. CheckCommand settles the
// options first, then works through the files in one loop, keeping the worst exit status as it
// goes. A plot comes last and only if the module accepted the file: one playback draws it, and a
// second, repeating one captures the samples around the restart. Both playbacks use the rate and
// bandwidth the file was checked with.
const CommandTable& CheckTable() {
    static const CommandTable table = {
        "check",
        "FILE...",
        "tell whether each file will play as intended",
        {
            ModuleOption(),
            {"--bandwidth", ValueType::kWhole, "N", nullptr,
             "bytes per frame of the stream (default: from each file)", 1, 1 << 16},
            {"--channels", ValueType::kWhole, "N", nullptr,
             "the stream's 16-bit channels (instead of --bandwidth)", 1, 1 << 15},
            RateOption("48000", "the channel's sample rate"),
            {"--strict", ValueType::kFlag, nullptr, nullptr,
             "a warning fails the file too (exit status 1)"},
            {"--json", ValueType::kFlag, nullptr, nullptr,
             "one JSON document with a report per file instead"},
            PlotOption(
                "also play the one file once and draw it as play --plot does,\nwith its loop "
                "seam up close"),
            PlotWidthOption(),
            PlotFromOption(),
            PlotToOption(),
        }};
    return table;
}

namespace {

// The seam of the file as it repeats: the last and first milliseconds across its restart.
constexpr double kSeamSeconds = 0.005;

// Plays the file again, repeating, and keeps the frames on both sides of its first restart.
// `settings` is a copy, so the changes made here do not reach the caller. `seam` is filled only
// when a capture was made; a file without a seam is no failure, and the caller tells it by the
// empty frames.
bool SeamUpClose(PlaybackSettings settings, LoopSeam& seam, Failure& failure) {
    const uint64_t restart = LoopLength(settings.file, settings.file);
    // Samples are 16-bit, so a bandwidth of 4 is two channels. A bandwidth of 1 gives 0 channels,
    // which the next line turns away.
    const uint16_t channels = static_cast<uint16_t>(settings.bandwidth / 2);
    if (restart == 0 || channels == 0) return true;
    // Frames kept on each side of the restart: 240 at 48000 Hz.
    const auto side = static_cast<uint32_t>(kSeamSeconds * static_cast<double>(settings.rate.Hz()));
    SeamCapture capture(restart, channels, static_cast<uint32_t>(settings.rate.Hz()), side);
    settings.repeat = true;
    // Plays one buffer beyond the last byte the capture needs. With an EndByte of 960960,
    // 1024-byte buffers and 192000 bytes per second, that is about 5.01 s.
    settings.seconds =
        static_cast<double>(capture.EndByte() + settings.bufferBytes) / settings.BytesPerSecond();
    PlaybackResult result;
    if (!Play(settings, {&capture}, failure, result)) return false;
    seam = capture.Seam();
    return true;
}

// What check says of the file, under its picture's title: each finding, and the verdict.
std::vector<PlotNote> PlotNotes(const FileReport& report, const Verdict& verdict) {
    std::vector<PlotNote> notes;
    for (const Finding& finding : report.findings) {
        // Every severity other than kProblem is drawn and worded as a warning.
        const bool problem = finding.severity == Severity::kProblem;
        notes.push_back({problem ? MarkKind::kProblem : MarkKind::kWarning,
                         (problem ? "problem: " : "warning: ") + finding.text});
    }
    // The verdict comes last, after the findings it rests on. A file that plays gets the plain
    // file mark here even when warnings stand above it.
    notes.push_back(
        {verdict.plays ? MarkKind::kFile : MarkKind::kProblem, VerdictLine(report, verdict)});
    return notes;
}

}  // namespace

int CheckCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(CheckTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    // 0 stands for "not given"; the option's range starts at 1, so a user cannot type it.
    long givenBandwidth = options.Whole("--bandwidth");
    if (long channels = options.Whole("--channels"); channels != 0) {
        // Both options may be given if they agree: --channels 2 goes with --bandwidth 4, but not
        // with --bandwidth 6.
        if (givenBandwidth != 0 && givenBandwidth != 2 * channels) {
            return options.Usage(err, "--bandwidth and --channels name different channels");
        }
        givenBandwidth = 2 * channels;
    }
    host::ChannelRate rate;
    options.Rate("--rate", rate);
    // Tells a typed --rate 48000 from the same value by default, so that the report can name where
    // the rate came from.
    const bool rateGiven = options.Given("--rate");
    const bool strict = options.Flag("--strict");
    bool json = options.Flag("--json");
    std::string modulePath = options.Text("--module");
    std::vector<std::string> files = ExpandWildcards(options.Operands());
    if (files.empty()) return options.Usage(err, "check takes one or more files");
    std::string plotPath = options.Text("--plot");
    if (!plotPath.empty() && files.size() != 1) {
        return options.Usage(err, "check --plot takes one file");
    }
    PlotWindow window;
    if (!ReadPlotWindow(options, window, err)) return kExitUsage;
    std::string unwritable;
    // The plot's path is tried before any file is checked, so an unwritable one costs no playback
    // and prints no report.
    if (!plotPath.empty() && !CanReplace(plotPath, unwritable)) {
        return ReportFailure(err, FailureKind::kSystem, plotPath, unwritable);
    }

    bool allAccepted = true;
    long firstBandwidth = 0;
    std::vector<CheckedFile> checked;
    std::vector<PlotNote> plotNotes;
    int worst = kExitOk;
    for (const std::string& file : files) {
        // What the tool cannot read is refused before the module is asked: a FIFO would make
        // its open wait for ever.
        std::string why;
        if (!IsRegularFile(file, why)) {
            // The higher status wins: one rejected file (1) and one unreadable file (3) end in 3.
            // The remaining files are still checked.
            worst = std::max(worst, ReportFailure(err, FailureKind::kSystem, file, why));
            allAccepted = false;
            continue;
        }
        // Without an option each file is judged at its own bandwidth, so mono and stereo files can
        // share one run.
        long bandwidth = givenBandwidth > 0 ? givenBandwidth : DefaultBandwidth(file);
        if (firstBandwidth == 0) firstBandwidth = bandwidth;
        CheckedFile one;
        Failure failure;
        if (!AskModule(modulePath, file, bandwidth, rate, failure, one.module)) {
            // A failure to ask the module ends the whole run, unlike an unreadable file, and the
            // JSON document is then not printed.
            return ReportFailure(err, failure);
        }
        one.file = InspectFile(file, bandwidth, rate);
        // This has to follow InspectFile, whose result replaces the whole report, and come before
        // JudgeFile, which reads the findings.
        ModuleFindings(one.file, one.module);
        one.file.rateSource = rateGiven ? FileReport::Source::kGiven : FileReport::Source::kDefault;
        one.file.bandwidthSource =
            givenBandwidth > 0 ? FileReport::Source::kGiven : FileReport::Source::kFile;
        // An open error is preferred; the read error counts only when there is none.
        const std::string& unread =
            one.file.openError.empty() ? one.file.readError : one.file.openError;
        if (!unread.empty()) {
            worst = std::max(worst, ReportFailure(err, FailureKind::kSystem, file, unread));
            allAccepted = false;
            continue;
        }
        // This follows the module's answer, not the verdict: under --strict a file with a warning
        // fails the check but is still drawn.
        allAccepted = allAccepted && one.module.Accepted();
        const Verdict verdict = JudgeFile(one.file, one.module, strict);
        worst = std::max(worst, verdict.plays ? kExitOk : kExitRejected);
        if (!plotPath.empty()) plotNotes = PlotNotes(one.file, verdict);
        if (json) {
            // Reports are collected for JSON because one document holds them all; text goes out
            // file by file.
            checked.push_back(one);
        } else {
            out << ReportText(one.file, one.module, strict);
        }
    }
    if (json) out << ReportJson(checked, strict);
    if (!plotPath.empty() && allAccepted) {
        // The file played once, as play --plot draws it.
        PlaybackSettings settings;
        // --plot takes exactly one file, so files[0] and firstBandwidth belong together.
        settings.modulePath = modulePath;
        settings.file = files[0];
        settings.rate = rate;
        settings.bandwidth = firstBandwidth;
        PlaybackPlot plot(settings, static_cast<size_t>(options.Whole("--plot-width")), window);
        PlaybackResult result;
        Failure failure;
        if (!Play(settings, {&plot}, failure, result)) return ReportFailure(err, failure);
        // Then played again, repeating, until just past its first restart.
        LoopSeam seam;
        // If the seam playback fails, the plot is not written at all. If it found no seam, the
        // plot is written without that part.
        if (!SeamUpClose(settings, seam, failure) ||
            !plot.Write(plotPath, result, failure, seam.frames.empty() ? nullptr : &seam,
                        plotNotes)) {
            return ReportFailure(err, failure);
        }
    }
    // A plot that was drawn does not change the status the checks arrived at.
    return worst;
}

}  // namespace tool
