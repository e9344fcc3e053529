// `sonaq-host compare SENT RECEIVED`: whether the audio played into the bus arrived intact at the
// other end. It lines RECEIVED up with SENT and reports the latency, the clocks' drift, each
// channel's gain, polarity and match, the residual's SNR, and every dropout and glitch; a dropout
// or a glitch is damage, the figures are judged only against tolerances the user gives.
#include <cmath>

#include "cli/commands.h"
#include "compare/compare_plot.h"
#include "compare/comparison.h"
#include "compare/recording.h"
#include "util/json_writer.h"
#include "util/text_format.h"

namespace tool {

const CommandTable& CompareTable() {
    static const CommandTable table = {
        "compare",
        "SENT RECEIVED",
        "tell whether RECEIVED carries SENT intact: latency, drift,\ngain, channels, dropouts, "
        "glitches, with a verdict",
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
            {"--json", ValueType::kFlag, nullptr, nullptr, "one JSON document instead"},
            PlotOption("draw both, lined up, a lane per channel, with every\ndropout and glitch "
                       "marked"),
            PlotWidthOption(),
        }};
    return table;
}

namespace {

struct Tolerances {
    double latencyMs = 0;
    double driftPpm = 0;
    double snrDb = 0;
    double dropoutMs = 0;
};

// Below this, RECEIVED is not SENT at all along most of the file, however it lined up at first.
constexpr double kLeastSnrDb = 6;

std::vector<std::string> Reasons(const Comparison& c, const Tolerances& allowed) {
    std::vector<std::string> reasons;
    if (c.snrDb < kLeastSnrDb) {
        reasons.push_back(
            Printed("RECEIVED departs from SENT along the file: an SNR of %.1f dB", c.snrDb));
    }
    for (const Span& span : c.dropouts) {
        if (span.lengthMs > allowed.dropoutMs) {
            reasons.push_back(Printed("a dropout of %.1f ms at %.1f ms in channel %u",
                                      span.lengthMs, span.startMs, span.channel));
        }
    }
    for (const Span& span : c.glitches) {
        if (span.kind == "jump") {
            reasons.push_back(
                Printed("RECEIVED's timing jumps near %.1f ms in channel %u: a "
                        "stretch skipped or repeated",
                        span.startMs, span.channel));
        } else {
            reasons.push_back(Printed("a %s of %.1f ms at %.1f ms in channel %u", span.kind.c_str(),
                                      span.lengthMs, span.startMs, span.channel));
        }
    }
    if (allowed.latencyMs > 0 && std::fabs(c.latencyMs) > allowed.latencyMs) {
        reasons.push_back(
            Printed("a latency of %.3f ms, above %.3f ms", c.latencyMs, allowed.latencyMs));
    }
    if (allowed.driftPpm > 0 && std::fabs(c.driftPpm) > allowed.driftPpm) {
        reasons.push_back(
            Printed("a drift of %+.1f ppm, beyond %.1f ppm", c.driftPpm, allowed.driftPpm));
    }
    if (allowed.snrDb > 0 && c.snrDb < allowed.snrDb) {
        reasons.push_back(Printed("an SNR of %.1f dB, below %.1f dB", c.snrDb, allowed.snrDb));
    }
    return reasons;
}

std::string Text(const std::string& sentName, const Recording& sent,
                 const std::string& receivedName, const Recording& received, const Comparison& c,
                 const std::vector<std::string>& reasons) {
    std::string text = "SENT:     " + sentName + " (" + sent.Describe() + ")\n";
    text += "RECEIVED: " + receivedName + " (" + received.Describe() + ")\n";
    text +=
        Printed("latency:  %.3f ms (%.2f samples at %.0f Hz)%s, %.3f ms at the end\n", c.latencyMs,
                c.latencySamples, received.Rate(),
                c.ambiguous ? ", AMBIGUOUS: SENT is too periodic to place" : "", c.latencyEndMs);
    text += Printed("drift:    %+.2f ppm (RECEIVED's clock runs %s)\n", c.driftPpm,
                    c.driftPpm >= 0 ? "fast" : "slow");
    for (const ChannelMatch& m : c.channels) {
        text += Printed(
            "channel %u of RECEIVED carries SENT's channel %u%s: gain %+.2f dB, SNR "
            "%.1f dB\n",
            m.received, m.sent, m.inverted ? ", inverted" : "", m.gainDb, m.snrDb);
        std::string response;
        for (size_t b = 0; b < m.bandGainsDb.size(); ++b) {
            response +=
                Printed("%s%g Hz %+.2f dB", b == 0 ? "" : ", ", kBandHz[b], m.bandGainsDb[b]);
        }
        if (!response.empty()) text += "  response: " + response + "\n";
    }
    for (const auto& pair : c.alike) {
        text += Printed("SENT's channels %u and %u are alike: RECEIVED cannot tell them apart\n",
                        pair.first, pair.second);
    }
    for (const Span& span : c.dropouts) {
        text += Printed("dropout:  channel %u at %.1f ms, %.1f ms long\n", span.channel,
                        span.startMs, span.lengthMs);
    }
    for (const Span& span : c.glitches) {
        text += Printed("%-9s channel %u at %.1f ms, %.1f ms long\n", (span.kind + ":").c_str(),
                        span.channel, span.startMs, span.lengthMs);
    }
    text += Printed("SNR:      %.1f dB over %.3f s compared\n", c.snrDb, c.comparedSeconds);
    if (reasons.empty()) {
        text += "intact\n";
    } else {
        text += "damaged:\n";
        for (const std::string& reason : reasons) text += "  " + reason + "\n";
    }
    return text;
}

void SpansJson(const std::vector<Span>& spans, JsonWriter& json) {
    json.BeginArray();
    for (const Span& span : spans) {
        json.BeginObject();
        json.Key("channel");
        json.Unsigned(span.channel);
        json.Key("kind");
        json.String(span.kind);
        json.Key("start_ms");
        json.Number(span.startMs);
        json.Key("length_ms");
        json.Number(span.lengthMs);
        json.EndObject();
    }
    json.EndArray();
}

std::string Json(const Recording& received, const Comparison& c,
                 const std::vector<std::string>& reasons) {
    JsonWriter json;
    json.BeginObject();
    json.Key("verdict");
    json.Text(reasons.empty() ? "intact" : "damaged");
    json.Key("reasons");
    json.BeginArray();
    for (const std::string& reason : reasons) json.String(reason);
    json.EndArray();
    json.Key("latency_ms");
    json.Number(c.latencyMs);
    json.Key("latency_samples");
    json.Number(c.latencySamples);
    json.Key("received_rate");
    json.Number(received.Rate());
    json.Key("latency_end_ms");
    json.Number(c.latencyEndMs);
    json.Key("ambiguous");
    json.Bool(c.ambiguous);
    json.Key("drift_ppm");
    json.Number(c.driftPpm);
    json.Key("snr_db");
    json.Number(c.snrDb);
    json.Key("compared_s");
    json.Number(c.comparedSeconds);
    json.Key("channels");
    json.BeginArray();
    for (const ChannelMatch& m : c.channels) {
        json.BeginObject();
        json.Key("received");
        json.Unsigned(m.received);
        json.Key("sent");
        json.Unsigned(m.sent);
        json.Key("gain_db");
        json.Number(m.gainDb);
        json.Key("inverted");
        json.Bool(m.inverted);
        json.Key("snr_db");
        json.Number(m.snrDb);
        json.Key("response_db");
        json.BeginArray();
        for (size_t b = 0; b < m.bandGainsDb.size(); ++b) {
            json.BeginObject();
            json.Key("hz");
            json.Number(kBandHz[b]);
            json.Key("gain_db");
            json.Number(m.bandGainsDb[b]);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.Key("alike");
    json.BeginArray();
    for (const auto& pair : c.alike) {
        json.BeginArray();
        json.Unsigned(pair.first);
        json.Unsigned(pair.second);
        json.EndArray();
    }
    json.EndArray();
    json.Key("dropouts");
    SpansJson(c.dropouts, json);
    json.Key("glitches");
    SpansJson(c.glitches, json);
    json.EndObject();
    return json.Finish();
}

}  // namespace

int CompareCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(CompareTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    const std::vector<std::string>& files = options.Operands();
    if (files.size() != 2) return UsageError(err, "compare takes SENT and RECEIVED");
    const double rawRate = options.Positive("--raw-rate");
    if (rawRate < 1000 || rawRate > 768000) {
        return UsageError(err, Printed("--raw-rate %g is no audio rate", rawRate));
    }
    const auto rawChannels = static_cast<uint32_t>(options.Whole("--raw-channels"));
    Recording sent, received;
    std::string why;
    if (!sent.Open(files[0], rawRate, rawChannels, why)) {
        err << "sonaq-host: SENT " << files[0] << ": " << why << "\n";
        return kExitRejected;
    }
    if (!received.Open(files[1], rawRate, rawChannels, why)) {
        err << "sonaq-host: RECEIVED " << files[1] << ": " << why << "\n";
        return kExitRejected;
    }
    CompareSettings settings;
    settings.maxLatency = options.Positive("--max-latency");
    Comparison c = Compare(sent, received, settings);
    if (!c.aligned) {
        err << "sonaq-host: " << c.problem << "\n";
        return kExitRejected;
    }
    Tolerances allowed;
    allowed.latencyMs = options.Positive("--max-latency-ms");
    allowed.driftPpm = options.Positive("--max-drift-ppm");
    allowed.snrDb = options.Positive("--min-snr-db");
    allowed.dropoutMs = options.Positive("--max-dropout-ms");
    std::vector<std::string> reasons = Reasons(c, allowed);
    const std::string plotPath = options.Text("--plot");
    if (!plotPath.empty()) {
        std::string title =
            Printed("%s against %s - latency %.3f ms, drift %+.1f ppm, SNR %.1f dB, %s",
                    files[0].c_str(), files[1].c_str(), c.latencyMs, c.driftPpm, c.snrDb,
                    reasons.empty() ? "intact" : "damaged");
        if (!WriteComparePlot(plotPath, sent, received, c, title,
                              static_cast<size_t>(options.Whole("--plot-width")), err)) {
            return kExitSystem;
        }
    }
    out << (options.Flag("--json") ? Json(received, c, reasons)
                                   : Text(files[0], sent, files[1], received, c, reasons));
    return reasons.empty() ? kExitOk : kExitRejected;
}

}  // namespace tool
