// Runs compare on every row of the truth table, on every material and the seeds given, and
// prints what it got wrong, the confusion table (truth against verdict) in all and for each
// kind of material, the pairs judged wrong and the accuracy of each figure. Seeds other than the
// tests' show what thresholds tuned on those do elsewhere, and the held-out kinds what they do
// on material they were never tuned on.
//   sonaq_compare_table [--seeds FIRST-LAST] [--seconds S] [--row TEXT] [--material NAME]
//                       [--extended] [--kinds tuned|held-out|all|NAME,NAME...] [--keep DIR] [-v]
// The kinds are the tests' six unless --kinds says otherwise; --extended runs the longer table
// of rows instead of the tests'. Each pair is made when its turn comes and let go after, so
// pairs of ten minutes run in the memory of one.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "truth_table.h"

namespace {

// Gathers the sizes of one figure's errors over the pairs and sums them up in one line of text.
// The signs are dropped, so errors of -0.3 and 0.3 count alike and a steady bias to one side does
// not show.
struct Spread {
    std::vector<double> values;
    void Add(double v) {
        // Judge leaves a figure it could not compare as NaN. One let in here would also upset the
        // sort in Say, since NaN has no place in an order.
        if (!std::isnan(v)) values.push_back(std::fabs(v));
    }
    std::string Say(const char* unit) {
        if (values.empty()) return "-";
        // The ranks below need sorted values. With 40 of them the median is values[20], the 95%
        // figure values[38] and the largest values[39]; with a single value all three are
        // values[0].
        std::sort(values.begin(), values.end());
        char text[96];
        std::snprintf(text, sizeof text, "median %.4g, 95%% %.4g, most %.4g %s (%zu)",
                      values[values.size() / 2], values[values.size() * 95 / 100], values.back(),
                      unit, values.size());
        return text;
    }
};

}  // namespace

int main(int argc, char** argv) {
    uint32_t firstSeed = 1, lastSeed = 3;
    double seconds = 10;
    std::string onlyRow, onlyMaterial;
    bool verbose = false, extended = false;
    std::string keep;  // a folder the last pair is left in, to look at
    using pairs::Material;
    std::vector<Material> kinds = {Material::kSpeech, Material::kMusic, Material::kTones,
                                   Material::kSine,   Material::kNoise, Material::kSilences};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seeds" && i + 1 < argc) {
            std::sscanf(argv[++i], "%u-%u", &firstSeed, &lastSeed);
            lastSeed = std::max(lastSeed, firstSeed);
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--row" && i + 1 < argc) {
            onlyRow = argv[++i];
        } else if (a == "--material" && i + 1 < argc) {
            onlyMaterial = argv[++i];
        } else if (a == "--extended") {
            extended = true;
        } else if (a == "--kinds" && i + 1 < argc) {
            const std::string which = argv[++i];
            kinds.clear();
            for (Material m : pairs::AllMaterials()) {
                if (which == "all" || (which == "tuned" && !pairs::HeldOut(m)) ||
                    (which == "held-out" && pairs::HeldOut(m)) ||
                    ("," + which + ",").find("," + pairs::NameOf(m) + ",") != std::string::npos) {
                    kinds.push_back(m);
                }
            }
            if (kinds.empty()) {
                std::fprintf(stderr, "no kind of material '%s'\n", which.c_str());
                return 2;
            }
        } else if (a == "--keep" && i + 1 < argc) {
            keep = argv[++i];
        } else if (a == "-v") {
            verbose = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seeds A-B] [--seconds S] [--row TEXT] [--material NAME]\n"
                         "       [--extended] [--kinds tuned|held-out|all|NAME,NAME] [--keep DIR] "
                         "[-v]\n",
                         argv[0]);
            return 2;
        }
    }
    char folder[] = "/tmp/sonaq-table-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 3;
    const std::string sentPath = std::string(folder) + "/sent.wav";
    const std::string receivedPath = std::string(folder) + "/received.wav";
    // truth damaged?, said damaged? -> count, in all and for each kind
    std::map<std::pair<bool, bool>, int> confusion;
    std::map<Material, std::map<std::pair<bool, bool>, int>> confusionOf;
    std::vector<std::string> failing;
    Spread latency, drift, gain, start, length;
    int wrong = 0, made = 0, unmade = 0;
    double compareSeconds = 0;
    for (const pairs::Row& row : extended ? pairs::ExtendedRows() : pairs::Rows()) {
        // "=NAME" is that row alone; any other text, every row whose name holds it.
        if (!onlyRow.empty() && (onlyRow[0] == '=' ? row.name != onlyRow.substr(1)
                                                   : row.name.find(onlyRow) == std::string::npos)) {
            continue;
        }
        for (Material m : kinds) {
            if (!onlyMaterial.empty() && pairs::NameOf(m) != onlyMaterial) continue;
            for (uint32_t seed = firstSeed; seed <= lastSeed; ++seed) {
                pairs::Pair pair = pairs::MakePair(row, m, seed, seconds);
                if (!pair.why.empty()) {
                    ++unmade;
                    std::printf("%-34s %-8s %3u  not made: %s\n", row.name.c_str(),
                                pairs::NameOf(m).c_str(), seed, pair.why.c_str());
                    continue;
                }
                pairs::WriteWav(sentPath, pair.sent, true);
                pairs::WriteWav(receivedPath, pair.received, row.name == "bit-exact copy");
                // The judge needs no more than SENT's rate: the sound goes before compare runs.
                pairs::Channels().swap(pair.sent.channels);
                pairs::Channels().swap(pair.received.channels);
                std::ostringstream out, err;
                const auto began = std::chrono::steady_clock::now();
                const int status =
                    tool::CompareCommand({"--json", sentPath, receivedPath}, out, err);
                compareSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                nlohmann::json report;
                if (!out.str().empty()) report = nlohmann::json::parse(out.str(), nullptr, false);
                pairs::Judgement j = pairs::Judge(pair, status, report);
                ++made;
                confusion[{pair.row.damaged, j.saidDamaged}]++;
                confusionOf[m][{pair.row.damaged, j.saidDamaged}]++;
                latency.Add(j.latencyError);
                drift.Add(j.driftError);
                gain.Add(j.gainError);
                for (double e : j.startErrors) start.Add(e);
                for (double e : j.lengthErrors) length.Add(e);
                if (!j.right || verbose) {
                    if (!j.right) ++wrong;
                    std::string what;
                    for (const std::string& w : j.wrong) what += w + "; ";
                    char line[160];
                    std::snprintf(line, sizeof line, "%-34s %-8s %3u  ", row.name.c_str(),
                                  pairs::NameOf(m).c_str(), seed);
                    std::printf("%s%s%s\n", line, j.right ? "ok " : "", what.c_str());
                    if (!j.right) failing.push_back(line + what);
                    if (verbose && !err.str().empty()) std::printf("    %s", err.str().c_str());
                }
                std::fflush(stdout);
            }
        }
    }
    if (!keep.empty()) {
        std::rename(sentPath.c_str(), (keep + "/sent.wav").c_str());
        std::rename(receivedPath.c_str(), (keep + "/received.wav").c_str());
    }
    std::remove(sentPath.c_str());
    std::remove(receivedPath.c_str());
    rmdir(folder);
    std::printf("\n%d pairs, %d judged wrong in verdict or events; compare took %.1f s\n", made,
                wrong, compareSeconds);
    if (unmade > 0) std::printf("%d pairs could not be made\n", unmade);
    std::printf("                 said intact  said damaged\n");
    std::printf("truly intact     %11d  %12d\n", confusion[{false, false}],
                confusion[{false, true}]);
    std::printf("truly damaged    %11d  %12d\n", confusion[{true, false}], confusion[{true, true}]);
    std::printf(
        "\nby kind          intact: said intact  damaged   damaged: said intact  damaged\n");
    for (Material m : kinds) {
        if (confusionOf.count(m) == 0) continue;
        std::map<std::pair<bool, bool>, int>& c = confusionOf[m];
        std::printf("%-9s%-8s %19d  %7d   %19d  %7d\n", pairs::NameOf(m).c_str(),
                    pairs::HeldOut(m) ? " (held)" : "", c[{false, false}], c[{false, true}],
                    c[{true, false}], c[{true, true}]);
    }
    if (!failing.empty()) {
        std::printf("\njudged wrong:\n");
        for (const std::string& f : failing) std::printf("  %s\n", f.c_str());
    }
    std::printf("latency error:   %s\n", latency.Say("samples").c_str());
    std::printf("drift error:     %s\n", drift.Say("ppm").c_str());
    std::printf("gain error:      %s\n", gain.Say("dB").c_str());
    std::printf("event start:     %s\n", start.Say("ms").c_str());
    std::printf("event length:    %s\n", length.Say("ms or frames").c_str());
    return 0;
}
