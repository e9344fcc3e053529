/*
 * Turns a list of per-file records into one JSON document: an array with an object for each
 * record, in the order given, followed by a summary object. The count of records whose status is
 * kExitOk is gathered while the array is written, so the summary has to come after it.
 */
#include "cli/fix_report.h"

#include "util/json_writer.h"

namespace tool {

// Each file's outcome and the batch's summary, for a batch to read.
std::string FixJson(const std::vector<FixRecord>& records, const std::string& dir) {
    JsonWriter json;
    json.BeginObject();
    json.Key("files");
    json.BeginArray();
    size_t playing = 0;
    for (const FixRecord& r : records) {
        if (r.status == kExitOk) ++playing;
        json.BeginObject();
        json.Key("in");
        json.String(r.in);
        json.Key("out");
        json.String(r.out);
        json.Key("status");
        json.Integer(r.status);
        json.Key("written");
        json.Bool(r.written);
        json.Key("verdict");
        // A verdict may be null, and a string must not be built from a null pointer, so null is
        // passed on as an empty string.
        json.StringOrNull(r.verdict == nullptr ? "" : r.verdict);
        json.Key("accepted");
        json.Bool(r.accepted);
        json.Key("reason");
        json.StringOrNull(r.reason);
        json.Key("frames");
        json.Unsigned(r.frames);
        json.Key("rate");
        json.Integer(r.rate);
        json.Key("channels");
        json.Unsigned(r.channels);
        json.Key("clipped");
        json.Unsigned(r.clipped);
        json.EndObject();
    }
    json.EndArray();
    json.Key("summary");
    json.BeginObject();
    json.Key("files");
    json.Unsigned(records.size());
    json.Key("playing");
    json.Unsigned(playing);
    json.Key("out_dir");
    json.StringOrNull(dir);
    json.EndObject();
    json.EndObject();
    return json.Finish();
}

}  // namespace tool
