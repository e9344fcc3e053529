/*
 * Weighs a report's findings and the module's answer into one verdict, then words that verdict.
 * JudgeFile counts and decides. VerdictLine judges nothing again: it picks a sentence from those
 * counts and ends it with ChannelWords, so it must get the verdict made from the same report.
 */
#include "report/verdict.h"

#include "util/text_format.h"

namespace tool {
namespace {

const char* SourceWords(FileReport::Source source) {
    switch (source) {
        case FileReport::Source::kGiven:
            return "given";
        case FileReport::Source::kDefault:
            return "by default";
        // Leaves the switch for the return below, which also answers for a value outside the
        // enumeration.
        case FileReport::Source::kFile:
            break;
    }
    return "from the file";
}

}  // namespace

Verdict JudgeFile(const FileReport& report, const ModuleAnswer& module, bool strict) {
    Verdict verdict;
    verdict.strict = strict;
    for (const Finding& finding : report.findings) {
        if (finding.severity == Severity::kProblem) {
            ++verdict.problems;
        } else {
            ++verdict.warnings;
        }
    }
    // A name the module could not be handed is a finding already (ModuleFindings).
    if (!module.Accepted() && !module.Unnamable()) ++verdict.problems;
    // A file that failed to open or read does not play, yet adds nothing to the counts: plays can
    // be false with problems at 0.
    verdict.plays = verdict.problems == 0 && report.openError.empty() && report.readError.empty() &&
                    !(strict && verdict.warnings > 0);
    return verdict;
}

std::string ChannelWords(const FileReport& report) {
    // Bandwidth 4 gives "2 channels; "; an odd one gives an empty string, and the sentence runs on
    // without a count.
    std::string channels =
        report.bandwidth % 2 == 0
            ? Counted(static_cast<unsigned long long>(report.bandwidth / 2), "channel") + "; "
            : std::string();
    return Printed("a %s channel of bandwidth %ld (%sthe rate %s, the bandwidth %s)",
                   report.channelRate.Words(), report.bandwidth, channels.c_str(),
                   SourceWords(report.rateSource), SourceWords(report.bandwidthSource));
}

std::string VerdictLine(const FileReport& report, const Verdict& verdict) {
    // True only where strictness alone fails the file; a problem or an open or read error falls
    // through to the plain refusal below.
    if (!verdict.plays && verdict.problems == 0 && verdict.strict && verdict.warnings > 0 &&
        report.openError.empty() && report.readError.empty()) {
        std::string ids;
        for (const Finding& finding : report.findings) {
            if (finding.severity == Severity::kWarning)
                ids += (ids.empty() ? "" : ", ") + finding.id;
        }
        return "WILL NOT PLAY AS INTENDED under --strict, for " +
               Counted(verdict.warnings, "warning") + " (" + ids + "), on " + ChannelWords(report);
    }
    if (!verdict.plays) return "WILL NOT PLAY AS INTENDED on " + ChannelWords(report);
    if (verdict.warnings == 0) return "plays as intended on " + ChannelWords(report);
    return "plays as intended, with " + Counted(verdict.warnings, "warning") + ", on " +
           ChannelWords(report);
}

const char* VerdictWord(const Verdict& verdict) {
    return verdict.plays ? "plays" : "will-not-play";
}

}  // namespace tool
