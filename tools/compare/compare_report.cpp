/*
 * Turns a finished Comparison into a list of reasons why RECEIVED counts as damaged, and into a
 * JSON document. Reasons hands one vector to a row of helpers that append a sentence for each kind
 * of damage they find, so an empty vector is itself the verdict of an intact capture. Json takes
 * that vector from its caller instead of working it out, so it must come from the same comparison.
 * Carried and MissingSentChannels serve both paths, which keeps the sentences and the document
 * agreed on channels. The JSON helpers write to one shared JsonWriter, so the order of calls is
 * the order of the document.
 */
#include "compare/compare_report.h"

#include <cmath>

#include "util/json_writer.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Below this, RECEIVED is not SENT at all along most of the file, however it lined up at first.
constexpr double kLeastSnrDb = 6;

// The pair is tried both ways round, so callers need not know which channel the list names first.
// Only listed pairs count: with (1,2) and (2,3) listed, 1 and 3 are not taken as alike.
bool Alike(const Comparison& c, uint32_t a, uint32_t b) {
    for (const auto& pair : c.alike) {
        if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The result runs parallel to c.channels, one word for each entry at the same index, and callers
// index it that way. With live channels matched to SENT's 1, 1 and 2 it gives sent, duplicate,
// sent.
std::vector<std::string> Carried(const Comparison& c) {
    std::vector<std::string> carried;
    for (size_t j = 0; j < c.channels.size(); ++j) {
        const ChannelMatch& m = c.channels[j];
        std::string what = m.gainDb < kDeadGainDb ? "dead" : "sent";
        // Only live channels before this one are looked at, so the first to carry a SENT channel
        // stays "sent" and later ones become duplicates. A dead channel never starts this loop.
        for (size_t k = 0; k < j && what == "sent"; ++k) {
            const ChannelMatch& earlier = c.channels[k];
            // The gain is tested again because a dead channel still has a number in its sent
            // field; without the test it would turn the first live carrier of that channel into a
            // duplicate.
            if (earlier.gainDb >= kDeadGainDb && earlier.sent == m.sent) what = "duplicate";
        }
        carried.push_back(what);
    }
    return carried;
}

// A channel alike with one that arrived counts as arrived, since the two cannot be told apart. If
// SENT has three channels, 1 and 2 are alike and RECEIVED's one live channel matches 1, only 3 is
// returned. With no live channel, every SENT channel is returned.
std::vector<uint32_t> MissingSentChannels(const Comparison& c, uint32_t sentChannels) {
    std::vector<uint32_t> missing;
    const std::vector<std::string> carried = Carried(c);
    for (uint32_t i = 1; i <= sentChannels; ++i) {
        bool reached = false;
        for (size_t j = 0; j < c.channels.size(); ++j) {
            // Duplicates are not skipped: they do carry their SENT channel, and counting it twice
            // changes nothing.
            if (carried[j] == "dead") continue;
            reached = reached || c.channels[j].sent == i || Alike(c, c.channels[j].sent, i);
        }
        if (!reached) missing.push_back(i);
    }
    return missing;
}

namespace {

// RECEIVED's channels that carry nothing, or for a while another SENT channel than their own, and
// SENT's channels that reach none.
void ChannelReasons(const Comparison& c, uint32_t sentChannels, std::vector<std::string>& reasons) {
    // A duplicate gives no reason by itself. If both channels of a stereo capture carry SENT's
    // channel 1, the damage shows further down as channel 2 reaching none, unless the two are
    // alike.
    const std::vector<std::string> carried = Carried(c);
    for (size_t j = 0; j < carried.size(); ++j) {
        if (carried[j] == "dead") {
            reasons.push_back(Printed("channel %u of RECEIVED is dead: it carries nothing of SENT",
                                      c.channels[j].received));
        }
    }
    for (const MapStretch& stretch : c.channelMap) {
        // Channels count from 1 and the vector from 0. This needs c.channels to hold RECEIVED's
        // channels in order, and stretch.received to lie between 1 and their number.
        const ChannelMatch& match = c.channels[stretch.received - 1];
        // SENT's channels count from 1, so 0 names none of them and the stretch has no other
        // channel to report. A stretch on the channel's own match is as expected.
        if (stretch.sent == 0 || stretch.sent == match.sent) continue;
        reasons.push_back(Printed(
            "channel %u of RECEIVED carries SENT's channel %u from %.1f s "
            "to %.1f s, not %u",
            stretch.received, stretch.sent, stretch.startSeconds, stretch.endSeconds, match.sent));
    }
    for (uint32_t i : MissingSentChannels(c, sentChannels)) {
        reasons.push_back(Printed("SENT's channel %u reaches no channel of RECEIVED", i));
    }
}

// SENT's start or end not in RECEIVED, which a capture meant to be a part may leave out.
void MissingEndReasons(const Comparison& c, const Tolerances& allowed,
                       std::vector<std::string>& reasons) {
    // The partial setting silences only the reason; the missing seconds still stand in the JSON.
    if (!allowed.partial && c.missingStartSeconds > 0) {
        reasons.push_back(
            Printed("RECEIVED starts %.3f s into SENT: SENT's first %.3f s are not in "
                    "it (give --partial if the capture was meant to be a part)",
                    c.missingStartSeconds, c.missingStartSeconds));
    }
    if (!allowed.partial && c.missingEndSeconds > 0) {
        reasons.push_back(
            Printed("RECEIVED ends %.3f s before SENT does: SENT's last %.3f s are "
                    "not in it (give --partial if the capture was meant to be a part)",
                    c.missingEndSeconds, c.missingEndSeconds));
    }
}

// Each kind of event once, however many there are: the events are listed apart. Dropouts no
// longer than the user allows are no damage.
void SpanReasons(const Comparison& c, const Tolerances& allowed,
                 std::vector<std::string>& reasons) {
    std::vector<Span> events;
    for (const Span& span : c.dropouts) {
        // The limit itself is still allowed: with 5 ms, a dropout of 5.0 ms passes and one of 5.1
        // ms is damage. With the default of 0, any dropout longer than nothing counts.
        if (span.lengthMs > allowed.dropoutMs) events.push_back(span);
    }
    // Glitches join without a length test, as the dropout limit does not apply to them. The vector
    // must not change after this, because first below points into it.
    events.insert(events.end(), c.glitches.begin(), c.glitches.end());
    for (const char* kind : {"dropout", "glitch", "click"}) {
        size_t count = 0;
        const Span* first = nullptr;
        for (const Span& span : events) {
            if (span.kind != kind) continue;
            // The earliest is searched for by time, since the joined list is not sorted as a
            // whole. On equal starts the span listed first is kept, and its channel is the one
            // named.
            if (first == nullptr || span.startMs < first->startMs) first = &span;
            ++count;
        }
        if (first == nullptr) continue;
        reasons.push_back(Printed("%s, the first at %.1f ms in channel %u",
                                  Counted(count, kind).c_str(), first->startMs, first->channel));
    }
}

// Skips and repeats are the kinds left to report here: Compare has already moved gaps out of the
// timeline and into the dropouts, where SpanReasons counts them.
void JumpReasons(const Comparison& c, std::vector<std::string>& reasons) {
    for (const char* kind : {"skip", "repeat"}) {
        size_t count = 0;
        const TimelineJump* first = nullptr;
        for (const TimelineJump& jump : c.timeline) {
            if (jump.kind != kind) continue;
            // The first in list order is taken without comparing times, so the sentence relies on
            // the timeline running from early to late.
            if (first == nullptr) first = &jump;
            ++count;
        }
        if (first == nullptr) continue;
        reasons.push_back(Printed("%s in RECEIVED's timeline, the first at %.1f ms",
                                  Counted(count, kind).c_str(), first->startMs));
    }
}

// The figures beyond what the user allows; a latency or drift not measured is none.
void ToleranceReasons(const Comparison& c, const Tolerances& allowed,
                      std::vector<std::string>& reasons) {
    // The size is compared without its sign, so with a limit of 10 ms a latency of -12 ms is
    // damage just as 12 ms is. A limit of 0 switches the check off.
    if (allowed.latencyMs > 0 && !c.ambiguous && std::fabs(c.latencyMs) > allowed.latencyMs) {
        reasons.push_back(
            Printed("a latency of %.3f ms, above %.3f ms", c.latencyMs, allowed.latencyMs));
    }
    if (allowed.driftPpm > 0 && !c.ambiguous && std::fabs(c.driftPpm) > allowed.driftPpm) {
        reasons.push_back(
            Printed("a drift of %+.1f ppm, beyond %.1f ppm", c.driftPpm, allowed.driftPpm));
    }
    // An identical pair is exempt, because its SNR measures only the rounding of the fit and says
    // nothing about the capture.
    if (allowed.snrDb > 0 && c.snrDb < allowed.snrDb && !c.identical) {
        reasons.push_back(Printed("an SNR of %.1f dB, below %.1f dB", c.snrDb, allowed.snrDb));
    }
}

}  // namespace

// The order of the calls is the order in which the reader sees the reasons. Anything appended here
// turns the verdict to damaged, so a mere remark must not go into this vector.
std::vector<std::string> Reasons(const Comparison& c, const Tolerances& allowed,
                                 uint32_t sentChannels) {
    std::vector<std::string> reasons;
    ChannelReasons(c, sentChannels, reasons);
    MissingEndReasons(c, allowed, reasons);
    // This floor holds whatever the user allows. With an SNR of 4 dB and a limit of 20 dB, a pair
    // that is not identical gets two reasons, this one and that of ToleranceReasons.
    if (c.snrDb < kLeastSnrDb) {
        reasons.push_back(
            Printed("RECEIVED departs from SENT along the file: an SNR of %.1f dB", c.snrDb));
    }
    SpanReasons(c, allowed, reasons);
    JumpReasons(c, reasons);
    // These events are known only by their number, so the dropout limit cannot be applied to them
    // and a single one is enough for damage.
    if (c.unlisted > 0) {
        reasons.push_back(Printed("%llu more dropouts and glitches, not listed",
                                  static_cast<unsigned long long>(c.unlisted)));
    }
    ToleranceReasons(c, allowed, reasons);
    return reasons;
}

namespace {

// A SENT too periodic to place has no latency, nor drift, rather than a guess.
void Figure(const Comparison& c, double value, JsonWriter& json) {
    // Null keeps the key in place, so a reader finds the same fields in every document and cannot
    // mistake an unmeasured figure for 0.
    if (c.ambiguous) {
        json.Null();
    } else {
        json.Number(value);
    }
}

// Writes keys with their values, so it must be called straight inside an open object, as must
// MeasureJson. The array helpers below write one value and need their key written first.
void TimingJson(const Recording& received, const Comparison& c, JsonWriter& json) {
    json.Key("latency_ms");
    Figure(c, c.latencyMs, json);
    json.Key("latency_samples");
    Figure(c, c.latencySamples, json);
    json.Key("received_rate");
    json.Number(received.Rate());
    json.Key("latency_end_ms");
    Figure(c, c.latencyEndMs, json);
    json.Key("ambiguous");
    json.Bool(c.ambiguous);
    json.Key("drift_ppm");
    Figure(c, c.driftPpm, json);
    json.Key("wander_samples");
    Figure(c, c.wanderSamples, json);
}

void TrackJson(const std::vector<TrackPoint>& track, JsonWriter& json) {
    json.BeginArray();
    for (const TrackPoint& point : track) {
        json.BeginObject();
        json.Key("s");
        json.Number(point.seconds);
        json.Key("latency_ms");
        json.Number(point.latencyMs);
        json.EndObject();
    }
    json.EndArray();
}

void TimelineJson(const std::vector<TimelineJump>& timeline, JsonWriter& json) {
    json.BeginArray();
    for (const TimelineJump& jump : timeline) {
        json.BeginObject();
        json.Key("kind");
        json.String(jump.kind);
        json.Key("start_ms");
        json.Number(jump.startMs);
        json.Key("frames");
        // Written unrounded, while the text rounds to whole frames.
        json.Number(jump.frames);
        json.EndObject();
    }
    json.EndArray();
}

// How alike the two are, and how much of SENT RECEIVED holds at all.
void MeasureJson(const Recording& sent, const Comparison& c, JsonWriter& json) {
    json.Key("snr_db");
    json.Number(c.snrDb);
    json.Key("identical");
    json.Bool(c.identical);
    json.Key("identical_after_samples");
    // An offset of 0 is a real result, as is a negative one, where RECEIVED begins inside SENT.
    // Only null can say that there is no offset.
    if (c.identical) {
        json.Integer(c.identicalAfter);
    } else {
        json.Null();
    }
    json.Key("compared_s");
    json.Number(c.comparedSeconds);
    json.Key("snr_along_s");
    json.Number(c.levelSeconds);
    json.Key("missing_start_s");
    json.Number(c.missingStartSeconds);
    json.Key("missing_end_s");
    json.Number(c.missingEndSeconds);
    json.Key("missing_sent_channels");
    json.BeginArray();
    for (uint32_t i : MissingSentChannels(c, sent.Channels())) json.Unsigned(i);
    json.EndArray();
}

// Every band the response was fitted at, not only those the text shows.
void ResponseJson(const std::vector<BandGain>& response, JsonWriter& json) {
    json.BeginArray();
    for (const BandGain& band : response) {
        json.BeginObject();
        json.Key("hz");
        json.Number(band.hz);
        json.Key("gain_db");
        json.Number(band.gainDb);
        json.EndObject();
    }
    json.EndArray();
}

// To a hundredth of a decibel, null where SENT has no sound.
void SnrAlongJson(const Comparison& c, size_t channel, JsonWriter& json) {
    json.BeginArray();
    // The SNR along the file may hold fewer channels than were matched; such a channel gets an
    // empty array, so the key always has a value.
    if (channel < c.snrAlongDb.size()) {
        // For example 12.3456 becomes 1234.56, then 1235, then 12.35. The double constants keep
        // the division from being done in float.
        for (float db : c.snrAlongDb[channel]) json.Number(std::round(db * 100.0) / 100);
    }
    json.EndArray();
}

// Dead channels are written in full too, with the sent number of their match, so a reader must
// look at "carries" before trusting "sent".
void ChannelsJson(const Comparison& c, JsonWriter& json) {
    const std::vector<std::string> carried = Carried(c);
    json.BeginArray();
    for (size_t j = 0; j < c.channels.size(); ++j) {
        const ChannelMatch& m = c.channels[j];
        json.BeginObject();
        json.Key("received");
        json.Unsigned(m.received);
        json.Key("carries");
        json.String(carried[j]);
        json.Key("sent");
        json.Unsigned(m.sent);
        json.Key("gain_db");
        json.Number(m.gainDb);
        json.Key("inverted");
        json.Bool(m.inverted);
        json.Key("snr_db");
        json.Number(m.snrDb);
        json.Key("identical");
        json.Bool(m.identical);
        json.Key("response_db");
        ResponseJson(m.response, json);
        json.Key("snr_along_db");
        SnrAlongJson(c, j, json);
        json.EndObject();
    }
    json.EndArray();
}

// Gives an array of pairs: channels 1 and 2 alike come out as [[1,2]].
void AlikeJson(const Comparison& c, JsonWriter& json) {
    json.BeginArray();
    for (const auto& pair : c.alike) {
        json.BeginArray();
        json.Unsigned(pair.first);
        json.Unsigned(pair.second);
        json.EndArray();
    }
    json.EndArray();
}

// Stretches whose sent is 0 are written as well, though ChannelReasons passes over them.
void ChannelMapJson(const std::vector<MapStretch>& channelMap, JsonWriter& json) {
    json.BeginArray();
    for (const MapStretch& stretch : channelMap) {
        json.BeginObject();
        json.Key("received");
        json.Unsigned(stretch.received);
        json.Key("sent");
        json.Unsigned(stretch.sent);
        json.Key("start_s");
        json.Number(stretch.startSeconds);
        json.Key("end_s");
        json.Number(stretch.endSeconds);
        json.Key("correlation");
        json.Number(stretch.correlation);
        json.EndObject();
    }
    json.EndArray();
}

void DecisionsJson(const std::vector<Decision>& decisions, JsonWriter& json) {
    json.BeginArray();
    for (const Decision& d : decisions) {
        json.BeginObject();
        json.Key("pass");
        json.String(d.pass);
        json.Key("chose");
        json.String(d.chose);
        json.EndObject();
    }
    json.EndArray();
}

// Every span in the list goes out, including dropouts short enough for SpanReasons to let pass.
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

}  // namespace

// Of SENT only the channel count is used and of RECEIVED only the rate; the rest comes from the
// comparison and the reasons.
std::string Json(const Recording& sent, const Recording& received, const Comparison& c,
                 const std::vector<std::string>& reasons) {
    JsonWriter json;
    json.BeginObject();
    json.Key("verdict");
    json.Text(reasons.empty() ? "intact" : "damaged");
    json.Key("reasons");
    json.BeginArray();
    for (const std::string& reason : reasons) json.String(reason);
    json.EndArray();
    TimingJson(received, c, json);
    json.Key("latency_track");
    TrackJson(c.track, json);
    json.Key("timeline");
    TimelineJson(c.timeline, json);
    MeasureJson(sent, c, json);
    json.Key("channels");
    ChannelsJson(c, json);
    json.Key("alike");
    AlikeJson(c, json);
    json.Key("channel_map");
    ChannelMapJson(c.channelMap, json);
    json.Key("decisions");
    DecisionsJson(c.decisions, json);
    json.Key("dropouts");
    SpansJson(c.dropouts, json);
    json.Key("glitches");
    SpansJson(c.glitches, json);
    json.Key("unlisted");
    json.Unsigned(c.unlisted);
    json.EndObject();
    return json.Finish();
}

}  // namespace tool
