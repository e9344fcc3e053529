/*
 * Reads the module's script table as raw bytes and checks it field by field, then calls the
 * functions through the addresses found there. RowView turns offsets within a row into names,
 * words and texts, and kRows holds the expected values for the rows between the version row and
 * the closing zero row. The second test binds the stream and the script and opens a session before
 * it calls through the table, since the calls are judged by the transcript they leave.
 */
#include <cstring>

#include "module_fixture.h"

namespace {

// One row as the host application reads it from the module's memory.
struct RowView {
    const unsigned char* bytes;

    std::string Name() const { return Text(bytes, 50); }
    uint32_t Word(size_t offset) const {
        // Copied out because offsets such as 50 and 54 are not multiples of four.
        uint32_t word;
        std::memcpy(&word, bytes + offset, sizeof word);
        return word;
    }
    const char* TextAt(size_t offset) const {
        // The table keeps addresses in 32 bits; uintptr_t brings the word to pointer size before
        // the cast.
        return reinterpret_cast<const char*>(static_cast<uintptr_t>(Word(offset)));
    }
    // Stops at the first zero byte or at size, so a name that fills its field needs no terminator.
    static std::string Text(const unsigned char* field, size_t size) {
        return std::string(reinterpret_cast<const char*>(field),
                           strnlen(reinterpret_cast<const char*>(field), size));
    }
};

struct ExpectedRow {
    const char* name;
    const char* description;
    char type;
    uint8_t array;
    const char* parameter;
};

// The order is the table's own: entry i is compared with row i + 1. Type 'C' with array 1 marks
// the functions that take a text, 'L' with 0 those that take a number.
const ExpectedRow kRows[] = {
    {"SonaqSetFile", "Set file to stream data from", 'C', 1, "filename"},
    {"SonaqSetNextFile",
     "Set file to stream data from when the current file has been streamed completely", 'C', 1,
     "filename"},
    {"SonaqSetDefaultPath", "Set default file directory", 'C', 1, "path"},
    {"SonaqSetRepeat", "Set repeat mode", 'L', 0, "mode"},
    {"SonaqSetVerbose", "Set verbose level", 'L', 0, "level"},
    {"SonaqSetSampleFreq", "Set sample frequency", 'L', 0, "frequeny"},
};

using ScriptTableTest = ModuleTest;

bool AllZero(const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TEST_F(ScriptTableTest, HoldsTheVersionRowTheSixFunctionsAndAZeroRow) {
    const unsigned char* table = session.module.ScriptTable();
    ASSERT_NE(nullptr, table);

    RowView version{table};
    EXPECT_EQ("TXDLL_VERSION", version.Name());
    EXPECT_TRUE(AllZero(table + 13, 50 - 13)) << "the name field is zero-filled";
    EXPECT_EQ(1u, version.Word(50));
    // Both addresses must be nonzero before a text is read through them. The texts are present but
    // empty, not null.
    ASSERT_NE(0u, version.Word(54));
    ASSERT_NE(0u, version.Word(58));
    EXPECT_STREQ("", version.TextAt(54));
    EXPECT_STREQ("", version.TextAt(58));
    // Spelled out as bytes, so the order in memory, low byte first, is checked too.
    const unsigned char count[4] = {0xCD, 0xAB, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(count, table + 62, 4));
    EXPECT_TRUE(AllZero(table + 66, 60));

    for (size_t i = 0; i < 6; ++i) {
        const ExpectedRow& expected = kRows[i];
        RowView row{table + (i + 1) * kTableRowSize};
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(expected.name, row.Name());
        EXPECT_TRUE(
            AllZero(row.bytes + std::strlen(expected.name), 50 - std::strlen(expected.name)));
        EXPECT_EQ(session.module.Symbol(expected.name),
                  reinterpret_cast<void*>(static_cast<uintptr_t>(row.Word(50))));
        EXPECT_STREQ("MOST streaming", row.TextAt(54));
        EXPECT_STREQ(expected.description, row.TextAt(58));
        EXPECT_EQ(1u, row.Word(62));
        EXPECT_EQ(expected.type, static_cast<char>(row.bytes[66]));
        // One parameter is declared, so just the first of ten type bytes is set. The ten array
        // bytes from 76 and the ten addresses from 86 follow the same pattern, which takes the row
        // to 86 + 4 + 36 = 126 bytes.
        EXPECT_TRUE(AllZero(row.bytes + 67, 9));
        EXPECT_EQ(expected.array, row.bytes[76]);
        EXPECT_TRUE(AllZero(row.bytes + 77, 9));
        EXPECT_STREQ(expected.parameter, row.TextAt(86));
        EXPECT_TRUE(AllZero(row.bytes + 90, 36));
    }
    EXPECT_TRUE(AllZero(table + 7 * kTableRowSize, kTableRowSize));
}

TEST_F(ScriptTableTest, EachFunctionWorksThroughTheAddressInItsRow) {
    const unsigned char* table = session.module.ScriptTable();
    auto text = [&](size_t row) {
        return reinterpret_cast<TextScriptFunction>(
            static_cast<uintptr_t>(RowView{table + row * kTableRowSize}.Word(50)));
    };
    auto number = [&](size_t row) {
        return reinterpret_cast<NumberScriptFunction>(
            static_cast<uintptr_t>(RowView{table + row * kTableRowSize}.Word(50)));
    };
    session.BindStream();
    session.BindScript();
    session.Open(4);
    dir.Write("a.raw", fixtures::Ramp(10));
    dir.Write("b.raw", fixtures::Ramp(10, 3));
    fixtures::WavFields fields;
    fields.sampleRate = 44100;
    dir.Write("c.wav", fixtures::BuildWav(fields));
    session.transcript.Clear();

    text(3)(dir.Path().c_str());  // default path
    text(1)("a.raw");             // file
    text(2)("b.raw");             // next file
    number(4)(1);                 // repeat
    session.Submit(15);
    number(4)(0);
    number(6)(1);  // 48 kHz: the 44.1 kHz file warns
    number(5)(3);  // verbose: the warning is dropped
    // Besides closing a.raw, this drops b.raw as the next file, so b.raw does not appear in the
    // lines below.
    text(1)("c.wav");
    number(5)(0);
    text(1)("c.wav");
    Lines lines = session.transcript.Only({"OnSonaq", "Return", "WriteMessage 2"});
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 15", "OnSonaqState 0 a.raw",
                     "OnSonaqState 1 c.wav", "OnSonaqState 0 c.wav"}),
              Lines(lines.begin(), lines.begin() + 5));
    EXPECT_EQ(0u, lines[5].find("WriteMessage 2 sonaq: Sample rate"));
    EXPECT_EQ("OnSonaqState 1 c.wav", lines[6]);
}

}  // namespace
