// compare run on the truth table (tests/pairs/truth_table.h): every row made on each material,
// its verdict and events held against what was done to RECEIVED. The rows that need sox or
// ffmpeg run in the table program alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "truth_table.h"

namespace {

using pairs::Material;

// How long each pair runs, and the seed: the table program (sonaq_compare_table) runs longer
// pairs on any seeds and prints the confusion table; this runs every row once on each material.
// The thresholds were set on this seed; the closing figures come from others.
constexpr double kSeconds = 4;
constexpr uint32_t kSeed = 1;

// The pairs compare still misjudges at this seed and length, or judges right in one build and
// not in another, each for a cause of its own: printed, not failed, while it is mended. Every
// other pair must be judged right; none is known at present.
struct Known {
    const char* row;
    Material material;
};
const std::vector<Known> kStillMisjudged;

bool StillMisjudged(const std::string& row, Material material) {
    for (const Known& k : kStillMisjudged) {
        if (row == k.row && material == k.material) return true;
    }
    return false;
}

// What a judgement found wrong, in one line.
std::string Joined(const std::vector<std::string>& wrong) {
    std::string line;
    for (const std::string& w : wrong) line += w + "; ";
    return line;
}

class CompareTruth : public testing::TestWithParam<Material> {};

// Every pair the table makes is read and judged, intact or damaged, with its report whole, and
// judged as its truth has it: its verdict, and each event found at its place and size with
// nothing else reported.
TEST_P(CompareTruth, JudgesEveryRowOfTheTable) {
    const Material material = GetParam();
    // Named by the process too: the builds' tests may run at once.
    const std::string folder = testing::TempDir() + "sonaq-truth-" + std::to_string(getpid()) + "-";
    const std::string sentPath = folder + "sent-" + pairs::NameOf(material) + ".wav";
    const std::string receivedPath = folder + "received-" + pairs::NameOf(material) + ".wav";
    int right = 0, made = 0;
    for (const pairs::Row& row : pairs::Rows()) {
        if (row.outsideTools) continue;
        SCOPED_TRACE(row.name);
        pairs::Pair pair = pairs::MakePair(row, material, kSeed, kSeconds);
        ASSERT_TRUE(pair.why.empty()) << pair.why;
        ASSERT_TRUE(pairs::WriteWav(sentPath, pair.sent, true));
        ASSERT_TRUE(pairs::WriteWav(receivedPath, pair.received, row.name == "bit-exact copy"));
        std::ostringstream out, err;
        const int status = tool::CompareCommand({"--json", sentPath, receivedPath}, out, err);
        ASSERT_NE(tool::kExitSystem, status) << err.str();
        if (status == tool::kExitOk || status == tool::kExitRejected) {
            const nlohmann::json report = nlohmann::json::parse(out.str(), nullptr, false);
            ASSERT_TRUE(report.is_object()) << out.str();
            EXPECT_EQ(status == tool::kExitOk ? "intact" : "damaged", report["verdict"]);
        }
        const nlohmann::json report = nlohmann::json::parse(out.str(), nullptr, false);
        const pairs::Judgement j = pairs::Judge(pair, status, report);
        ++made;
        const bool known = StillMisjudged(row.name, material);
        if (j.right) {
            ++right;
            if (known)
                std::printf("now judged right: %s; take it off the list\n", row.name.c_str());
            continue;
        }
        const std::string wrong = Joined(j.wrong);
        std::printf("misjudged%s: %s: %s\n", known ? " (known)" : "", row.name.c_str(),
                    wrong.c_str());
        EXPECT_TRUE(known) << row.name << ": " << wrong;
    }
    std::printf("%s: %d of %d rows judged as the truth has them\n", pairs::NameOf(material).c_str(),
                right, made);
    std::remove(sentPath.c_str());
    std::remove(receivedPath.c_str());
}

// One 10 s row of `rows`, named `name`, made on `material` and judged: every wrong thing said of
// it, or none.
void ExpectJudgedRight(const std::vector<pairs::Row>& rows, const std::string& name,
                       Material material, uint32_t seed, const std::string& folder) {
    const pairs::Row* row = nullptr;
    for (const pairs::Row& r : rows) {
        if (r.name == name) row = &r;
    }
    ASSERT_NE(nullptr, row);
    const std::string sentPath = folder + "-sent.wav", receivedPath = folder + "-received.wav";
    const pairs::Pair pair = pairs::MakePair(*row, material, seed, 10);
    ASSERT_TRUE(pair.why.empty()) << pair.why;
    ASSERT_TRUE(pairs::WriteWav(sentPath, pair.sent, true));
    ASSERT_TRUE(pairs::WriteWav(receivedPath, pair.received, false));
    std::ostringstream out, err;
    const int status = tool::CompareCommand({"--json", sentPath, receivedPath}, out, err);
    std::remove(sentPath.c_str());
    std::remove(receivedPath.c_str());
    ASSERT_NE(tool::kExitSystem, status) << err.str();
    const pairs::Judgement j =
        pairs::Judge(pair, status, nlohmann::json::parse(out.str(), nullptr, false));
    EXPECT_TRUE(j.right) << Joined(j.wrong);
}

// Tone sequences whose first search is ambiguous or a period off, where the track once walked
// from tone to tone (a period nearer the last tone's place each time) into a false drift and
// damage at every onset; and a gap a periodic SENT once hid past its last sound.
TEST(CompareTruthOfTones, FollowsTheLatencyOfEveryTone) {
    struct Case {
        const char* row;
        uint32_t seed;
    };
    const Case cases[] = {
        {"clock 100 ppm", 104},
        {"high-pass 100 Hz", 104},
        {"telephone band 300-3 400 Hz", 105},
        {"play --next, the first file ending within a buffer", 104},
    };
    const std::string folder = testing::TempDir() + "sonaq-tones-" + std::to_string(getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + ", seed " + std::to_string(c.seed));
        ExpectJudgedRight(pairs::Rows(), c.row, Material::kTones, c.seed, folder);
    }
}

// Where SENT changes fast (a tone's end, the kink between two tones, a chime's strike), a filter
// and a clock a little off leave a burst of the fitted filter's own error that rings on for a
// few milliseconds: once taken for clicks and glitches at every such place, though the pair is
// intact. A click, garbage or other material at such a place stands out of it (the main rows).
TEST(CompareTruthWhereSentChangesFast, TakesTheFittedFiltersErrorForNoDamage) {
    struct Case {
        const char* row;
        Material material;
    };
    const Case cases[] = {
        {"clock +1 ppm, high-pass 100 Hz", Material::kTones},
        {"clock -20 ppm", Material::kLab},
        {"clock +100 ppm, high-pass 100 Hz", Material::kChimes},
    };
    const std::string folder = testing::TempDir() + "sonaq-fast-" + std::to_string(getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " on " + pairs::NameOf(c.material));
        ExpectJudgedRight(pairs::ExtendedRows(), c.row, c.material, kSeed, folder);
    }
}

// Where the channel filters and the clocks differ, each block of SENT alone was placed by the
// filter's delay at what it held: on music through a high-pass the track wandered with the bass
// into a drift of +137 ppm and four false jumps; on noise through the telephone band no block
// was placed at all, and the pair was not lined up. Followed through the channel's filter, both
// are intact at their clocks' drift; at 500 ppm, where no block is placed either, the drift is
// read from the filter's peak at two places first.
TEST(CompareTruthThroughAFilter, FollowsTheLatencyThroughTheChannelsFilter) {
    struct Case {
        const char* row;
        Material material;
    };
    const Case cases[] = {
        {"clock -1 ppm, high-pass 100 Hz", Material::kMusic},
        {"clock -50 ppm, telephone band", Material::kNoise},
        {"clock +500 ppm, telephone band", Material::kNoise},
    };
    const std::string folder = testing::TempDir() + "sonaq-through-" + std::to_string(getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " on " + pairs::NameOf(c.material));
        ExpectJudgedRight(pairs::ExtendedRows(), c.row, c.material, kSeed, folder);
    }
}

// Two voices panned a little apart over a music bed: SENT's channels correlate at 0.96, and
// through the telephone band each RECEIVED channel correlates as little with either, so both were
// taken to carry SENT's second channel and the first was judged glitching wherever the voices
// differ. The best filter from SENT's first channel leaves a ninth of what the second's does.
TEST(CompareTruthChannelMap, CarriesTheChannelTheBestFilterLeavesLeastOf) {
    const std::string folder = testing::TempDir() + "sonaq-map-" + std::to_string(getpid());
    ExpectJudgedRight(pairs::ExtendedRows(), "clock +20 ppm, telephone band", Material::kPodcast,
                      kSeed, folder);
}

// A drum loop repeats itself bar after bar, and the first search's stretch lined up as well a bar
// late: the whole pair was then followed along the wrong bar, at a drift of -65 ppm, and judged
// damaged throughout. SENT's edges tell the bars apart.
TEST(CompareTruthOfLoops, PlacesTheBarWhereSentsEdgesLineUp) {
    const std::string folder = testing::TempDir() + "sonaq-loops-" + std::to_string(getpid());
    ExpectJudgedRight(pairs::ExtendedRows(), "clock +1 ppm, high-pass 100 Hz", Material::kDrums,
                      kSeed, folder);
}

// A clock a thousandth off moves the lag across the first search's 4 s by 192 samples: the
// stretch's smeared peak stood a tone's period off on a tone sequence, and seconds off on a
// sustained chord, and the track walked from there into a false drift and damage throughout.
// Searched with the drift, the stretch lines up at once, and the track follows it. Through a
// high-pass, each tone stands at its own delay, and the line the stretch lines up best along ran
// through those delays at +487 ppm: the track, which did not bear it out, is followed again from
// the stretch's place at one clock.
TEST(CompareTruthOfFarOffClocks, SearchesTheLagWithTheDrift) {
    struct Case {
        const char* row;
        Material material;
    };
    const Case cases[] = {
        {"clock +1000 ppm", Material::kTones},
        {"clock +1000 ppm, high-pass 100 Hz", Material::kPad},
        {"clock -1000 ppm, high-pass 100 Hz", Material::kChimes},
        {"clock +200 ppm, high-pass 100 Hz", Material::kTones},
    };
    const std::string folder = testing::TempDir() + "sonaq-far-" + std::to_string(getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " on " + pairs::NameOf(c.material));
        ExpectJudgedRight(pairs::ExtendedRows(), c.row, c.material, kSeed, folder);
    }
}

// Through the telephone band each tone of a sequence stands at the band's delay for its pitch, a
// few samples apart, and the line through the track's blocks leans by tens of ppm; the first
// search's stretch lines every tone up at once along the clocks' drift, which the fit bears out.
TEST(CompareTruthOfBentTracks, TakesTheSearchedDriftWhereTheFitBearsItOut) {
    const std::string folder = testing::TempDir() + "sonaq-bent-" + std::to_string(getpid());
    for (const char* row : {"clock -200 ppm, telephone band", "clock -1000 ppm, telephone band"}) {
        SCOPED_TRACE(row);
        ExpectJudgedRight(pairs::ExtendedRows(), row, Material::kTones, kSeed, folder);
    }
}

// Past a slip of fewer frames than a jump, the blocks are no longer placed where the drift
// predicts: on a sine the search widens until it meets a period of their new place, and on
// speech the track's two levels keep the clocks' slope rather than the one a line through both
// leans to, so that the slip is seen in the step between them.
TEST(CompareTruthOfShortSlips, SizesASlipTheTrackDoesNotSplitAt) {
    const std::string folder = testing::TempDir() + "sonaq-slip-" + std::to_string(getpid());
    for (Material material : {Material::kSine, Material::kSpeech}) {
        SCOPED_TRACE(pairs::NameOf(material));
        ExpectJudgedRight(pairs::ExtendedRows(), "31 frames lost", material, kSeed, folder);
    }
}

// Other sound spliced in pauses where it falls quiet, and RECEIVED is silent there while SENT
// sounds: those pauses once made dropouts of their own, and the sound beside them their edges,
// so that 500 ms of it was reported as the dropouts in it. A millisecond of noise is a glitch,
// not a click: no single sample holds most of it.
TEST(CompareTruthOfSplices, SizesOtherSoundWholeAcrossItsOwnPauses) {
    const std::string folder = testing::TempDir() + "sonaq-splice-" + std::to_string(getpid());
    for (Material material : {Material::kSpeech, Material::kSine}) {
        SCOPED_TRACE(pairs::NameOf(material));
        ExpectJudgedRight(pairs::ExtendedRows(), "500 ms of other material spliced in", material,
                          kSeed, folder);
        ExpectJudgedRight(pairs::ExtendedRows(), "1 ms of noise at -30 dBFS spliced in", material,
                          kSeed, folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Materials, CompareTruth,
                         testing::Values(Material::kSpeech, Material::kMusic, Material::kTones,
                                         Material::kSine, Material::kNoise, Material::kSilences),
                         [](const testing::TestParamInfo<Material>& info) {
                             return pairs::NameOf(info.param);
                         });

}  // namespace
