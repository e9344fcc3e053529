// The report's JSON writer, read back with Debian's JSON library: what it writes parses, and
// parses to what was written, whatever bytes the texts hold.
#include "util/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(JsonWriter, WritesWhatTheLibraryReadsBack) {
    tool::JsonWriter writer;
    writer.BeginObject();
    writer.Key("empty object");
    writer.BeginObject();
    writer.EndObject();
    writer.Key("empty array");
    writer.BeginArray();
    writer.EndArray();
    writer.Key("values");
    writer.BeginArray();
    writer.Integer(-7);
    writer.Unsigned(18446744073709551615ull);
    writer.Bool(true);
    writer.Null();
    writer.Text("quote \" backslash \\ tab \t line \n bell \a");
    writer.EndArray();
    writer.EndObject();
    std::string text = writer.Finish();
    EXPECT_EQ('\n', text.back());
    json parsed = json::parse(text);
    EXPECT_TRUE(parsed["empty object"].is_object() && parsed["empty object"].empty());
    EXPECT_TRUE(parsed["empty array"].is_array() && parsed["empty array"].empty());
    const json& values = parsed["values"];
    EXPECT_EQ(-7, values[0].get<int>());
    EXPECT_EQ(18446744073709551615ull, values[1].get<uint64_t>());
    EXPECT_TRUE(values[2].get<bool>());
    EXPECT_TRUE(values[3].is_null());
    EXPECT_EQ("quote \" backslash \\ tab \t line \n bell \a", values[4].get<std::string>());
}

TEST(JsonWriter, NumbersReadBackAsTheSameDoubleAndNonFiniteOnesAsNull) {
    const double numbers[] = {0.0, 0.1, -3.0103, 1.0 / 3.0, 48000.0, 1e-300, -1e300, 2.5e-7};
    tool::JsonWriter writer;
    writer.BeginArray();
    for (double number : numbers) writer.Number(number);
    writer.Number(std::numeric_limits<double>::quiet_NaN());
    writer.Number(-std::numeric_limits<double>::infinity());
    writer.EndArray();
    json parsed = json::parse(writer.Finish());
    for (size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_TRUE(parsed[i].is_number_float()) << i;
        EXPECT_EQ(numbers[i], parsed[i].get<double>()) << i;
    }
    EXPECT_TRUE(parsed[std::size(numbers)].is_null());
    EXPECT_TRUE(parsed[std::size(numbers) + 1].is_null());
}

// Names and chunk ids come from users' files: bytes that are no UTF-8 become U+FFFD, one for
// each byte that begins no sequence, and valid sequences stay as they are.
TEST(JsonWriter, ReplacesBytesThatAreNoUtf8) {
    const std::string replaced = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string read;
    };
    for (const Case& c : {
             Case{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
                  "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
             Case{"a\xFFz", "a" + replaced + "z"},
             Case{"\xC3", replaced},
             Case{"\xC0\xAF", replaced + replaced},
             Case{"\xED\xA0\x80", replaced + replaced + replaced},
             Case{std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
         }) {
        tool::JsonWriter writer;
        writer.String(c.bytes);
        EXPECT_EQ(c.read, json::parse(writer.Finish()).get<std::string>());
    }
}

}  // namespace
