// compare's picture of a pair whose channel filters the sound and drops out once: read as a
// reader reads it, its words apart, its close-up of SENT as the channel delivers it, the latency
// on a scale of round milliseconds over any window, and a legend for every line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "svg_text_boxes.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

fixtures::Bytes Wav(const std::vector<std::vector<double>>& channels) {
    fixtures::WavFields fields;
    fields.channels = static_cast<uint16_t>(channels.size());
    for (size_t t = 0; t < channels[0].size(); ++t) {
        for (const std::vector<double>& channel : channels) {
            const auto value = static_cast<int16_t>(std::lround(channel[t] * 32767));
            fields.samples.push_back(static_cast<uint8_t>(value));
            fields.samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        }
    }
    return fixtures::BuildWav(fields);
}

// SENT: 2.5 s of noise of its own in each channel. RECEIVED: each channel through a one-pole
// low-pass at 1.5 kHz, 0.7 of it, 5 ms later, and its first channel silent for 10 ms at 1.2 s.
struct Pair {
    std::string sent;
    std::string received;
};

Pair FilteredPair(const fixtures::TempDir& dir) {
    const size_t frames = kRate * 5 / 2;
    const size_t delay = kRate / 200;
    std::vector<std::vector<double>> sent(2, std::vector<double>(frames));
    std::vector<std::vector<double>> received(2, std::vector<double>(frames + delay));
    uint32_t random = 7;
    const double pole = 1 - std::exp(-2 * kPi * 1500 / kRate);
    for (size_t c = 0; c < 2; ++c) {
        double low = 0;
        for (size_t t = 0; t < frames; ++t) {
            random = random * 1664525u + 1013904223u;
            sent[c][t] = 0.3 * ((random >> 8) / 16777216.0 - 0.5);
            low += pole * (sent[c][t] - low);
            received[c][t + delay] = 0.7 * low;
        }
    }
    for (size_t t = kRate * 6 / 5; t < kRate * 6 / 5 + kRate / 100; ++t) received[0][t] = 0;
    return {dir.Write("sent.wav", Wav(sent)), dir.Write("received.wav", Wav(received))};
}

std::string Draw(const Pair& pair, const fixtures::TempDir& dir,
                 std::vector<std::string> window = {}) {
    const std::string svg = dir.Path() + "compare.svg";
    std::vector<std::string> arguments = {"--plot", svg, "--plot-width", "1200"};
    arguments.insert(arguments.end(), window.begin(), window.end());
    arguments.push_back(pair.sent);
    arguments.push_back(pair.received);
    CommandOutcome outcome = RunInProcess(tool::CompareCommand, arguments);
    EXPECT_EQ(tool::kExitRejected, outcome.status) << outcome.out << outcome.err;
    const fixtures::Bytes bytes = fixtures::ReadFile(svg);
    return std::string(bytes.begin(), bytes.end());
}

// The pair compared once for the suite: drawn whole, and in a window around its dropout and
// between two points of the latency track.
class ComparePlot : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        fixtures::TempDir dir;
        const Pair pair = FilteredPair(dir);
        whole_ = new std::string(Draw(pair, dir));
        window_ = new std::string(Draw(pair, dir, {"--from", "1.1", "--to", "1.3"}));
    }
    static void TearDownTestSuite() {
        delete whole_;
        delete window_;
    }
    static const std::string& Whole() { return *whole_; }
    static const std::string& Window() { return *window_; }

  private:
    static std::string* whole_;
    static std::string* window_;
};

std::string* ComparePlot::whole_ = nullptr;
std::string* ComparePlot::window_ = nullptr;

// The points of the first polyline of `cssClass` from `from` on.
std::vector<std::pair<double, double>> Points(const std::string& svg, const std::string& cssClass,
                                              size_t from = 0) {
    std::vector<std::pair<double, double>> points;
    size_t at = svg.find("class=\"" + cssClass + "\"", from);
    if (at == std::string::npos) return points;
    at = svg.find("points=\"", at) + 8;
    const size_t end = svg.find('"', at);
    double x, y;
    int used;
    while (at < end && std::sscanf(svg.c_str() + at, "%lf,%lf %n", &x, &y, &used) == 2) {
        points.push_back({x, y});
        at += static_cast<size_t>(used);
    }
    return points;
}

// The words of every tick between two places of the picture.
std::vector<std::string> TicksBetween(const std::string& svg, size_t from, size_t to) {
    std::vector<std::string> ticks;
    const std::string open = "<text class=\"tick\"";
    for (size_t at = svg.find(open, from); at < to; at = svg.find(open, at + 1)) {
        const size_t text = svg.find('>', at) + 1;
        ticks.push_back(svg.substr(text, svg.find("</text>", text) - text));
    }
    return ticks;
}

TEST_F(ComparePlot, KeepsItsWordsApart) {
    svg_text::ExpectNoOverlap(Whole());
    svg_text::ExpectNoOverlap(Window());
}

// Up close, SENT through the response fitted to the low-pass meets RECEIVED wherever the channel
// carries it, and parts from it only where RECEIVED drops out.
TEST_F(ComparePlot, ShowsSentUpCloseAsTheChannelDeliversIt) {
    const std::string& svg = Whole();
    const size_t closeUps = svg.find("<g class=\"close-ups\">");
    ASSERT_NE(std::string::npos, closeUps) << svg;
    EXPECT_NE(std::string::npos, svg.find(">SENT through the response fitted to the channel<"));
    const auto sent = Points(svg, "close-up-sent", closeUps);
    const auto received = Points(svg, "close-up-received", closeUps);
    ASSERT_EQ(sent.size(), received.size());
    ASSERT_LT(100u, sent.size());
    // The event's shading in the first close-up, from its left edge for its width.
    const size_t shade = svg.rfind("<rect x=", svg.find("fill-opacity=\"0.12\"", closeUps));
    double shadeX, shadeY, shadeWidth;
    ASSERT_EQ(3, std::sscanf(svg.c_str() + shade, "<rect x=\"%lf\" y=\"%lf\" width=\"%lf\"",
                             &shadeX, &shadeY, &shadeWidth));
    ASSERT_GT(shade, closeUps);
    double apartOutside = 0, apartInside = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        const double apart = std::fabs(sent[i].second - received[i].second);
        const bool inside = sent[i].first > shadeX + 2 && sent[i].first < shadeX + shadeWidth - 2;
        const bool outside = sent[i].first < shadeX - 2 || sent[i].first > shadeX + shadeWidth + 2;
        if (inside) apartInside = std::max(apartInside, apart);
        if (outside) apartOutside = std::max(apartOutside, apart);
    }
    EXPECT_LT(apartOutside, 1.5);
    EXPECT_GT(apartInside, 5);
}

// The latency lane speaks in milliseconds, as the text does, on ticks a round step apart that
// hold the latency; a window between two points of the track still shows it across the lane.
TEST_F(ComparePlot, DrawsTheLatencyInRoundMillisecondsOverAnyWindow) {
    for (const std::string* picture : {&Whole(), &Window()}) {
        SCOPED_TRACE(picture == &Whole() ? "the whole file" : "a window between two points");
        const std::string& svg = *picture;
        const size_t heading = svg.find(">latency along the file in ms, a point a second");
        ASSERT_NE(std::string::npos, heading) << svg;
        const size_t track = svg.find("class=\"track\"", heading);
        ASSERT_NE(std::string::npos, track);
        std::vector<double> values;
        for (const std::string& tick : TicksBetween(svg, heading, track)) {
            values.push_back(std::stod(tick));
            EXPECT_EQ(std::string::npos, tick.find(' ')) << tick;  // no unit, no seconds
        }
        ASSERT_LE(2u, values.size());
        const double step = values[1] - values[0];
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                    std::fabs(mantissa - 5) < 1e-6)
            << step;
        // 5 ms, and of the low-pass's own delay no more than 1 / (2 pi 1.5 kHz) = 0.106 ms.
        EXPECT_LT(values.front() - step, 5.106);
        EXPECT_GT(values.back() + step, 5.0);
        const auto points = Points(svg, "track");
        ASSERT_LE(2u, points.size());
        EXPECT_NEAR(70, points.front().first, 0.01);
        EXPECT_NEAR(1180, points.back().first, 0.01);
    }
}

// Each line of the residual's lane is named in its own colour: RECEIVED's channel it belongs to.
TEST_F(ComparePlot, NamesEachLineOfTheResidualsLevel) {
    const std::string& svg = Whole();
    size_t at = svg.find("class=\"level\"");
    for (unsigned channel = 1; channel <= 2; ++channel, at = svg.find("class=\"level\"", at + 1)) {
        ASSERT_NE(std::string::npos, at);
        const size_t stroke = svg.find("stroke=\"", at) + 8;
        const std::string colour = svg.substr(stroke, svg.find('"', stroke) - stroke);
        EXPECT_NE(std::string::npos,
                  svg.find("fill=\"" + colour + "\">channel " + std::to_string(channel) + "<"))
            << colour;
    }
}

// The SNR along the file, below the residual's level: a line for each run of SENT's sound, at
// least one per channel.
TEST_F(ComparePlot, DrawsTheSnrAlongTheFile) {
    const std::string& svg = Whole();
    EXPECT_NE(std::string::npos, svg.find("the SNR along the file"));
    size_t lines = 0;
    for (size_t at = svg.find("class=\"snr\""); at != std::string::npos;
         at = svg.find("class=\"snr\"", at + 1)) {
        ++lines;
    }
    EXPECT_LE(2u, lines);
}

}  // namespace
