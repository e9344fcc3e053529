/*
 * Runs the check command inside the test process on files built in memory, and compares its exit
 * status, JSON report, text report and plotted picture with what each file should give. Most tests
 * are tables: a row holds the file's fields or bytes and the expected finding ids, and the loop
 * writes the file, runs check and compares. Many rows start from one plain file that passes and
 * alter it, so the findings come from the alteration. The tests share no state, as each writes
 * into temporary directories of its own.
 */
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "audio_builders.h"
#include "fixture_files.h"
#include "module_texts.h"
#include "plot/xml_text.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;
using fixtures::ChunkBytes;
using fixtures::WavFields;
using nlohmann::json;

// The outcome carries the exit status and the text of both output streams, so tests need no child
// process to read them.
CommandOutcome Check(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::CheckCommand, arguments);
}

// A second of a quiet stereo sine that loops without a seam.
WavFields Plain() {
    // The samples are 4800 frames of two 16-bit channels, or 19200 bytes, the count that several
    // expected messages are worked out from. The other fields keep the builder's defaults, which
    // must describe a file that check passes without a finding.
    WavFields fields;
    fields.samples = fixtures::Sine16(4800, 2, 0.5);
    return fields;
}

// Makes little-endian 24-bit samples that climb from -32000 to 31000 in 64 steps of 1000 and start
// again. The index runs over single samples, so neighbouring channels hold neighbouring steps.
Bytes Bytes24(size_t frames, uint16_t channels) {
    Bytes out;
    for (size_t i = 0; i < frames * channels; ++i) {
        int32_t value = static_cast<int32_t>(i % 64) * 1000 - 32000;
        for (int shift = 0; shift < 24; shift += 8) out.push_back(uint8_t(value >> shift));
    }
    return out;
}

// One row of the table below. Acceptance and playing are kept apart because the module can accept
// a file that still sounds wrong, as it does one at 44.1 kHz; no row has a rejected file that
// plays.
struct Shape {
    const char* what;
    WavFields fields;
    bool accepted;                      // by the module
    bool plays;                         // as intended: check's verdict and status
    std::vector<std::string> findings;  // ids, in the order they are reported
    const char* text;                   // a part of one finding's text, or null
};

// Files as other programs write them, and the findings each must produce.
TEST(CheckCommand, FindsWhatEachShapeOfFileNeeds) {
    // Sizes in the expected texts include chunk headers: the id3 chunk's 128 bytes are reported as
    // 136. In a chunk's braces the middle value is the size its header declares, and {} leaves
    // that to the builder.
    const Shape shapes[] = {
        {"plain", Plain(), true, true, {}, nullptr},
        {"LIST/INFO before the data",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            f.chunksBeforeData = {{"LIST", {}, Bytes(26, 'i')}};
                        }),
         true,
         true,
         {},
         nullptr},
        {"fact and LIST before the data",
         fixtures::With(
             Plain(),
             [](WavFields& f) {
                 // Compare the row above: one chunk between fmt and data is accepted, two are not.
                 f.chunksBeforeData = {{"fact", {}, Bytes(4)}, {"LIST", {}, Bytes(26, 'i')}};
             }),
         false,
         false,
         {"two-chunks"},
         "chunks before the data chunk: fact, LIST"},
        {"bext and JUNK before the data",
         fixtures::With(
             Plain(),
             [](WavFields& f) {
                 // The same finding with other chunk names, so the rule is seen to rest on the
                 // number of chunks.
                 f.chunksBeforeData = {{"bext", {}, Bytes(602)}, {"JUNK", {}, Bytes(28)}};
             }),
         false,
         false,
         {"two-chunks"},
         nullptr},
        {"id3 after the data",
         fixtures::With(Plain(), [](WavFields& f) { f.trailer = ChunkBytes("id3 ", Bytes(128)); }),
         true,
         false,
         {"trailing-bytes"},
         "136 bytes after the data chunk (id3 ) would be streamed as samples"},
        {"odd data",
         fixtures::With(Plain(), [](WavFields& f) { f.samples.push_back(1); }),
         true,
         false,
         {"odd-data"},
         "odd number of bytes from the first sample to the end (19201)"},
        {"stereo data and 2 bytes",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            // Two bytes keep the length even, so the finding is the partial frame
                            // and not odd data: 19202 is 4800 frames of 4 bytes and 2 over.
                            f.samples.insert(f.samples.end(), {1, 2});
                        }),
         true,
         false,
         {"partial-frame"},
         "the samples end in 2 bytes of a partial frame (19202 bytes from the first sample to "
         "the end, in frames of 4): a loop shifts the channels"},
        {"3 channels and 4 bytes",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            // A frame is 6 bytes here, so the 28800 bytes of sine are whole frames
                            // and 4 are left. Those 4 would pass as one stereo frame, so the row
                            // fails if the remainder is taken with a fixed frame size.
                            f.channels = 3;
                            f.samples = fixtures::Sine16(4800, 3, 0.5);
                            f.samples.insert(f.samples.end(), {1, 2, 3, 4});
                        }),
         true,
         false,
         {"partial-frame"},
         "the samples end in 4 bytes of a partial frame"},
        {"an odd LIST chunk and its pad byte before the data",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            // The header declares 25 bytes but 26 are written. Skipping 25 lands
                            // on the pad byte, so the module looks for the next chunk one byte too
                            // early.
                            Bytes padded(25, 'i');
                            padded.push_back(0);
                            f.chunksBeforeData = {{"LIST", 25u, padded}};
                        }),
         false,
         false,
         {"padded-chunk"},
         "the LIST chunk before the data is 25 bytes long, an odd size, and the pad byte RIFF "
         "puts after it follows: the module skips the chunk's size alone"},
        {"an odd LIST chunk without its pad byte before the data",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            // With no pad byte, skipping the declared 25 bytes lands exactly on
                            // the data chunk, so the module accepts the file and check has nothing
                            // to report.
                            f.chunksBeforeData = {{"LIST", {}, Bytes(25, 'i')}};
                        }),
         true,
         true,
         {},
         nullptr},
        {"declared too large",
         fixtures::With(Plain(), [](WavFields& f) { f.dataSize = 100000; }),
         true,
         true,
         {"size-mismatch"},
         "the data chunk declares 100000 bytes but the file holds 19200"},
        {"44.1 kHz",
         fixtures::With(Plain(), [](WavFields& f) { f.sampleRate = 44100; }),
         true,
         false,
         {"rate-mismatch"},
         "sample rate 44 100 Hz differs from the channel's 48 000 Hz: it would sound high- or "
         "low-pitched; fix --rate 48000 resamples it"},
        {"11025 Hz",
         fixtures::With(Plain(), [](WavFields& f) { f.sampleRate = 11025; }),
         true,
         false,
         {"rate-mismatch"},
         nullptr},
        {"a loop that clicks",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            // A quarter of the 19200 bytes is 1200 whole frames, so the cut brings
                            // no partial-frame finding. The wave ends at its peak and a loop would
                            // jump from there to its start.
                            f.samples = fixtures::Sine16(4800, 2, 0.5, 1);
                            f.samples.resize(f.samples.size() /
                                             4);  // stops at the crest of the sine
                        }),
         true,
         true,
         {"loop-click"},
         "a loop will click"},
        {"extensible 16-bit",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            // An extensible fmt chunk is 40 bytes: the 16 of the plain one, 2 for
                            // the extension's length and 22 of extension. The module rejects the
                            // tag even though the samples are ordinary 16-bit ones.
                            f.formatTag = 0xFFFE;
                            f.fmtSize = 40;
                            f.fmtExtension = fixtures::ExtensibleExtension(16, 3, 1);
                        }),
         false,
         false,
         {"extensible"},
         "extensible format header (tag 0xFFFE)"},
        {"extensible 6-channel 24-bit",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            f.formatTag = 0xFFFE;
                            f.fmtSize = 40;
                            f.channels = 6;
                            f.bitsPerSample = 24;
                            // The mask has one bit for each channel: 0x3F sets six, where the
                            // stereo row's 3 sets two.
                            f.fmtExtension = fixtures::ExtensibleExtension(24, 0x3F, 1);
                            // The 480 frames of 6 make 2880 samples, exactly 45 climbs of 64
                            // steps. The last frame therefore runs on into the first as it would
                            // into any next one, and no loop-click finding joins the two expected.
                            f.samples = Bytes24(480, 6);
                        }),
         false,
         false,
         {"extensible", "not-16-bit"},
         "the samples are 24-bit integer PCM"},
        {"32-bit float",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            f.formatTag = 3;
                            f.bitsPerSample = 32;
                            // Eight bytes make one stereo frame of 32-bit floats. Zero bytes are
                            // 0.0 as floats, hence the second finding, silence.
                            f.samples = Bytes(4800 * 8);
                        }),
         false,
         false,
         {"not-16-bit", "silence"},
         "the samples are 32-bit float"},
        {"8-bit",
         fixtures::With(Plain(),
                        [](WavFields& f) {
                            f.bitsPerSample = 8;
                            // Unsigned 8-bit samples have their zero level at 128, so this is
                            // silence; zero bytes would be the lowest sample value instead.
                            f.samples = Bytes(4800 * 2, 128);
                        }),
         false,
         false,
         {"not-16-bit", "silence"},
         "fix converts them exactly"},
        {"JUNK before fmt",
         fixtures::With(Plain(), [](WavFields& f) { f.fmtId = "JUNK"; }),
         false,
         false,
         {"damaged-header"},
         "no fmt chunk"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        fixtures::TempDir dir;
        std::string file = dir.Write("f.wav", fixtures::BuildWav(shape.fields));
        // The JSON output is an array with one report for each file named, so a single file is
        // still read as element 0.
        CommandOutcome outcome = Check({"--json", file});
        EXPECT_EQ(shape.plays ? tool::kExitOk : tool::kExitRejected, outcome.status);
        json reports = json::parse(outcome.out);
        ASSERT_EQ(1u, reports.size());
        const json& report = reports[0];
        EXPECT_EQ(shape.accepted, report["accepted"].get<bool>());
        EXPECT_EQ(shape.plays ? "plays" : "will-not-play", report["verdict"]);
        // Collects the ids in the order reported and joins the texts. The comparison below fails
        // on a missing, extra or reordered finding, and prints the texts to show what was found.
        std::vector<std::string> ids;
        std::string texts;
        for (const json& finding : report["findings"]) {
            ids.push_back(finding["id"]);
            texts += finding["text"].get<std::string>() + "\n";
        }
        EXPECT_EQ(shape.findings, ids) << texts;
        if (shape.text != nullptr) {
            EXPECT_NE(std::string::npos, texts.find(shape.text)) << texts;
        }

        // The text report says the same, and ends in the module's answer and the verdict.
        CommandOutcome text = Check({file});
        EXPECT_EQ(outcome.status, text.status);
        for (const json& finding : report["findings"]) {
            EXPECT_NE(std::string::npos,
                      text.out.find("  " + finding["severity"].get<std::string>() + ": " +
                                    finding["text"].get<std::string>()));
        }
        std::vector<std::string> lines = text.OutLines();
        // Must stop the test when lines are missing, because the next check reads the second line
        // from the end.
        ASSERT_LE(2u, lines.size());
        EXPECT_EQ(shape.accepted ? "  module: accepted" : "  module: REJECTED",
                  lines[lines.size() - 2]);
        // A find that returns 0 means the line starts with this text; what follows the rate is
        // left open.
        EXPECT_EQ(0u,
                  lines.back().find(shape.plays ? "  plays as intended"
                                                : "  WILL NOT PLAY AS INTENDED on a 48 000 Hz "))
            << lines.back();

        // Under --strict a warning fails the file too, and the verdict says so, and for which.
        std::string warned;
        // Builds the list of warning ids, joined by commas, that the strict verdict must repeat in
        // brackets.
        for (const json& finding : report["findings"]) {
            if (finding["severity"] == "warning") {
                warned += (warned.empty() ? "" : ", ") + finding["id"].get<std::string>();
            }
        }
        // The strict run must fail a file for either reason: it does not play, or it plays but has
        // a warning.
        const bool passes = shape.plays && warned.empty();
        CommandOutcome strict = Check({"--strict", "--json", file});
        EXPECT_EQ(passes ? tool::kExitOk : tool::kExitRejected, strict.status);
        const json strictReport = json::parse(strict.out)[0];
        EXPECT_EQ(passes ? "plays" : "will-not-play", strictReport["verdict"]);
        EXPECT_TRUE(strictReport["strict"].get<bool>());
        EXPECT_FALSE(report["strict"].get<bool>());
        const std::string strictLast = Check({"--strict", file}).OutLines().back();
        // Strictness changes the verdict line only for a file that would otherwise pass. A comma
        // in the list tells two warnings from one, so a playing shape with three would need a real
        // count here.
        if (shape.plays && !warned.empty()) {
            EXPECT_EQ(0u, strictLast.find("  WILL NOT PLAY AS INTENDED under --strict, for " +
                                          std::string(warned.find(',') == std::string::npos
                                                          ? "1 warning"
                                                          : "2 warnings") +
                                          " (" + warned + "), on a 48 000 Hz "))
                << strictLast;
        } else {
            // Here strictness adds nothing: the file has no warning, or it fails without the
            // option, so the last line must be the same.
            EXPECT_EQ(lines.back(), strictLast);
        }

        // Its picture says the same under its title and, where the channel plays the file at
        // another rate, draws the file's own time under the stream's.
        if (!shape.accepted) continue;
        const std::string svg = dir.Path() + "f.svg";
        EXPECT_EQ(text.status, Check({"--plot", svg, file}).status);
        const Bytes bytes = fixtures::ReadFile(svg);
        const std::string picture(bytes.begin(), bytes.end());
        // Looks for the text as the title of a note, escaped as XML in the same way as in the
        // picture. It returns a position, or npos when the note is absent.
        auto note = [&](const std::string& said) {
            return picture.find("<g class=\"note\"><title>" + tool::XmlText(said) + "</title>");
        };
        for (const json& finding : report["findings"]) {
            EXPECT_NE(std::string::npos, note(finding["severity"].get<std::string>() + ": " +
                                              finding["text"].get<std::string>()))
                << finding["id"];
        }
        // The text report indents the verdict by two spaces, which the picture's note does not
        // have.
        EXPECT_NE(std::string::npos, note(lines.back().substr(2)));
        // Checks both directions: the second time scale must appear at 44 100 and 11 025 Hz, and
        // must be absent at 48 000 Hz.
        EXPECT_EQ(shape.fields.sampleRate != 48000,
                  picture.find("class=\"file-time\"") != std::string::npos);
    }
}

TEST(CheckCommand, MeasuresLevelsSilenceAndTheSeam) {
    fixtures::TempDir dir;
    WavFields fields;
    // 100 ms of silence, a full-scale square wave of 4800 frames, 50 ms of silence; one channel.
    fields.channels = 1;
    // One channel of 16-bit samples takes 2 bytes a frame, and 4800 frames at 48 000 Hz last 100
    // ms.
    Bytes silence(4800 * 2, 0);
    fields.samples = silence;
    for (int i = 0; i < 4800; ++i) {
        // Switches between the highest and the lowest 16-bit value every 24 frames. Each frame of
        // the wave is thus at one end of the range, which is why all 4800 are expected to count as
        // clipped.
        uint16_t value = (i / 24) % 2 ? 0x8000 : 0x7FFF;
        fields.samples.push_back(uint8_t(value));
        fields.samples.push_back(uint8_t(value >> 8));
    }
    // Adds 2400 frames, or 50 ms, for 12000 in total. With 4800 of them at full scale the mean
    // square is 4800 / 12000 = 0.4, so the RMS level is about -3.98 dBFS.
    fields.samples.insert(fields.samples.end(), silence.begin(), silence.begin() + 2400 * 2);
    std::string file = dir.Write("square.wav", fixtures::BuildWav(fields));
    CommandOutcome outcome = Check({"--json", file});
    json report = json::parse(outcome.out)[0];
    const json& level = report["levels"][0];
    EXPECT_NEAR(0.0, level["peak_dbfs"].get<double>(), 0.001);
    // Half the frames at full scale: 10 log10(0.5) below it.
    EXPECT_NEAR(20 * std::log10(std::sqrt(4800.0 / 12000.0)), level["rms_dbfs"].get<double>(),
                0.01);
    EXPECT_EQ(4800, level["clipped"].get<int>());
    EXPECT_NEAR(100.0, report["silence"]["lead_ms"].get<double>(), 1e-9);
    EXPECT_NEAR(50.0, report["silence"]["trail_ms"].get<double>(), 1e-9);
    // The file begins and ends in silence, so a loop joins zero to zero however loud the middle
    // is.
    EXPECT_FALSE(report["seam"]["clicks"].get<bool>());
    EXPECT_EQ(12000, report["format"]["frames"].get<int>());
    EXPECT_EQ((std::vector<std::string>{"clipping"}),
              (std::vector<std::string>{report["findings"][0]["id"]}));
    // Clipping alone brings no fix command: the field is present but null.
    EXPECT_TRUE(report["fix"].is_null());
}

TEST(CheckCommand, GivesTheFixAndTheSoxCommandLines) {
    fixtures::TempDir dir;
    // The apostrophe in the name tests the shell quoting of the printed commands.
    std::string file =
        dir.Write("it's.wav", fixtures::BuildWav(fixtures::With(Plain(), [](WavFields& f) {
                      f.sampleRate = 44100;
                      f.trailer = ChunkBytes("LIST", Bytes(10));
                  })));
    json report = json::parse(Check({"--json", file}).out)[0];
    // Inside single quotes a POSIX shell takes an apostrophe only as '\'': close the quote, add an
    // escaped one, open it again. Both command lines must use this form to be pasted as they are.
    std::string stem = dir.Path() + "it'\\''s";
#if !defined(_WIN32)
    // The output name puts -fixed before the extension, so the command never writes over its own
    // input.
    EXPECT_EQ("sonaq-host fix --rate 48000 '" + stem + ".wav' '" + stem + "-fixed.wav'",
              report["fix"]);
    EXPECT_EQ("sox '" + stem + ".wav' -t wavpcm -b 16 -e signed-integer -r 48000 -c 2 '" + stem +
                  "-fixed.wav'",
              report["sox"]);
#endif
    // The chunk's 10 bytes and its 8-byte header make 18, or 4.5 frames of 4 bytes. At the file's
    // own 44 100 Hz, not the channel's rate, that is about 0.102 ms.
    EXPECT_NEAR(18 * 1000.0 / 4 / 44100, report["trailing_ms"].get<double>(), 1e-9);
}

TEST(CheckCommand, ShowsTheModulesOwnLinesAndFailsWhenAnyFileIsRejected) {
    fixtures::TempDir dir;
    std::string good = dir.Write("good.wav", fixtures::BuildWav(Plain()));
    std::string mono = dir.Write("mono.wav", fixtures::BuildWav(fixtures::With(
                                                 Plain(), [](WavFields& s) { s.channels = 1; })));
    // A bandwidth of 4 bytes is two 16-bit channels, which suits the stereo file and not the mono
    // one. One rejected file is enough to set the status for the whole run.
    CommandOutcome outcome = Check({"--bandwidth", "4", good, mono});
    EXPECT_EQ(tool::kExitRejected, outcome.status);
    EXPECT_NE(std::string::npos,
              outcome.out.find("  module: error    " + texts::Line(texts::kChannels)))
        << outcome.out;

    // Without --bandwidth the stream takes the file's own channel count.
    EXPECT_EQ(tool::kExitOk, Check({mono}).status);

    // Uses the --bandwidth=4 spelling where the run above had two arguments, so both forms are
    // covered.
    json reports = json::parse(Check({"--json", "--bandwidth=4", good, mono}).out);
    ASSERT_EQ(2u, reports.size());
    // The module's answers are listed in order as typed entries: for the stereo file the first is
    // a state that carries the path, for the mono file the second is the error message.
    EXPECT_EQ((json{{"kind", "state"}, {"code", 1}, {"text", good}}), reports[0]["module"][0]);
    EXPECT_EQ((json{{"kind", "message"}, {"severity", 3}, {"text", texts::Line(texts::kChannels)}}),
              reports[1]["module"][1]);
}

// What is no file to read is refused before the module is asked, in the system's words, status 3;
// the other files are still checked.
TEST(CheckCommand, RefusesWhatIsNoRegularFileInTheSystemsWords) {
    fixtures::TempDir dir;
    std::string good = dir.Write("good.wav", fixtures::BuildWav(Plain()));
    struct Case {
        std::string name;
        std::string reason;
    };
    // The directory's path already ends in a separator, which is why names can be appended to it
    // directly.
    std::vector<Case> cases = {{dir.Path() + "nosuch.wav", "No such file or directory"},
                               {dir.Path(), "Is a directory"}};
#if !defined(_WIN32)
    // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
    // here, so check has to refuse it by its type or the test would hang.
    std::string fifo = dir.Path() + "f.wav";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    cases.push_back({fifo, "not a regular file (a pipe or a device)"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad name comes first, so the good file's verdict at the end shows that check went
        // on. The status still reports the failure.
        CommandOutcome outcome = Check({c.name, good});
        EXPECT_EQ(tool::kExitSystem, outcome.status);
        // Compares the whole error output, so the good file must not add anything to it.
        EXPECT_EQ("sonaq-host: " + c.name + ": " + c.reason + "\n", outcome.err);
        EXPECT_EQ(0u, outcome.OutLines().back().find("  plays as intended")) << outcome.out;
    }
}

// Raw data says nothing of its rate, channels or byte order, nor whether it is audio: check says
// so, measures it as the channel plays it, and names what it holds where that is no audio.
TEST(CheckCommand, SaysWhatRawDataCannotTellAndMeasuresIt) {
    Bytes tone = fixtures::Sine16(4800, 2, 0.5);
    // Swaps each pair of bytes, since the sine is made little-endian and the channel plays raw
    // data as big-endian. Unswapped, the tone would be measured as something like noise.
    for (size_t i = 0; i + 1 < tone.size(); i += 2) std::swap(tone[i], tone[i + 1]);
    std::string prose;
    while (prose.size() < 3000) prose += "Step 4: play the prompt, then wait for the tone.\n";
    // 3000 bytes are 750 stereo frames, so the text brings no partial-frame finding beside the one
    // it is here for.
    prose.resize(3000);  // whole frames
    // These four bytes open a ZIP archive. The filler is not zero, so the file is not reported as
    // silent too, and its 4000 bytes are whole frames.
    Bytes zip = {'P', 'K', 3, 4};
    zip.resize(4000, 0x11);
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> options;
        std::vector<std::string> ids;
        bool plays;        // without --strict
        const char* text;  // a part of one finding's text, or null
        bool levels;
    };
    // Text and archives still count as playing: the channel would stream the bytes, so the finding
    // fails the file only under --strict. A bandwidth of 3 bytes holds no whole number of 16-bit
    // samples, so that row expects no levels at all.
    const Case cases[] = {
        {"a tone", tone, {}, {}, true, nullptr, true},
        {"text",
         Bytes(prose.begin(), prose.end()),
         {},
         {"other-format"},
         true,
         "the file holds text, and is no audio",
         true},
        {"a ZIP archive",
         zip,
         {},
         {"other-format"},
         true,
         "the file starts with the signature of a ZIP archive, and is no audio",
         true},
        {"silence", Bytes(19200, 0), {}, {"silence"}, true, "the file is silent", true},
        {"stereo and 2 bytes",
         fixtures::Concat({tone, {1, 2}}),
         {},
         {"partial-frame"},
         false,
         "the samples end in 2 bytes of a partial frame",
         true},
        {"a bandwidth of no whole channels", tone, {"--bandwidth", "3"}, {}, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempDir dir;
        std::string file = dir.Write("prompt.raw", c.bytes);
        std::vector<std::string> arguments = c.options;
        // These two must stay last and in this order, because the code below removes --json by its
        // place from the end.
        arguments.insert(arguments.end(), {"--json", file});
        CommandOutcome outcome = Check(arguments);
        EXPECT_EQ(c.plays ? tool::kExitOk : tool::kExitRejected, outcome.status) << outcome.out;
        json report = json::parse(outcome.out)[0];
        std::vector<std::string> ids;
        std::string texts;
        for (const json& finding : report["findings"]) {
            ids.push_back(finding["id"]);
            texts += finding["text"].get<std::string>() + "\n";
        }
        EXPECT_EQ(c.ids, ids) << texts;
        if (c.text != nullptr) {
            EXPECT_NE(std::string::npos, texts.find(c.text)) << texts;
        }
        EXPECT_EQ(c.levels, !report["levels"].is_null());
        EXPECT_TRUE(report["fix"].is_null());
        const std::string note = report["raw_note"];
        EXPECT_EQ(0u, note.find("raw data says nothing of its rate, its channels or its byte "
                                "order, nor whether it is audio at all"))
            << note;
        if (c.levels) {
            EXPECT_NE(std::string::npos, note.find("2 channels of big-endian 16-bit samples at "
                                                   "48 000 Hz"))
                << note;
        }
        // Drops --json and keeps the file name, turning the same command into its text form.
        arguments.erase(arguments.end() - 2);
        EXPECT_NE(std::string::npos, Check(arguments).out.find("\n  raw:    " + note + "\n"));
        // A warning fails raw data under --strict as it fails any file.
        arguments.insert(arguments.begin(), "--strict");
        // In this table any finding at all makes the strict run fail, so only rows without ids,
        // such as the tone, may pass.
        EXPECT_EQ(c.plays && ids.empty() ? tool::kExitOk : tool::kExitRejected,
                  Check(arguments).status);
    }
}

TEST(CheckCommand, WarnsOfARawNameOnARiffFile) {
    fixtures::TempDir dir;
    std::string file = dir.Write("f.raw", fixtures::BuildWav(Plain()));
    CommandOutcome outcome = Check({file});
    // Raw data has no header to skip, so this is a rejection even without --strict.
    EXPECT_EQ(tool::kExitRejected, outcome.status);
    EXPECT_NE(std::string::npos, outcome.out.find("starts with a RIFF header")) << outcome.out;
}

// Every container and encoding check reads: the findings it gives, and levels wherever it can
// decode the samples.
TEST(CheckCommand, NamesEachContainerAndWhatItNeeds) {
    builders::AiffFields aiff;
    aiff.channels = 2;
    aiff.rate = 48000;
    // Each sample is 0x1010, the same in either byte order, so the little-endian copy below can
    // reuse the bytes. A constant level above zero is neither silent nor a click when looped.
    aiff.samples = Bytes(400, 0x10);
    builders::AiffFields sowt = aiff;
    sowt.compression = "sowt";
    builders::AuFields au;
    au.encoding = 27;  // A-law
    au.rate = 8000;
    // In A-law 0xD5 is the code for the smallest positive value, 8 out of 32768. The row expects
    // silence, so check must treat such a level as silent and not look for exact zeros.
    au.samples = Bytes(800, 0xD5);
    WavFields master = Plain();
    master.bitsPerSample = 24;
    // Two channels of 3 bytes over 480 frames, all zero, hence the silence finding beside the
    // sample size.
    master.samples = Bytes(2 * 3 * 480, 0);
    WavFields adpcm = Plain();
    // Changes the header alone: the bytes remain the plain sine, which serves because no levels
    // are expected for a compressed format.
    adpcm.formatTag = 0x11;
    adpcm.bitsPerSample = 4;
    // The FLAC signature, then the header of a first metadata block of 34 bytes. The rest is
    // filler, so the format has to be recognised from the start of the file.
    Bytes flac = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
    flac.resize(200, 0);
    builders::W64Fields w64;
    w64.samples = fixtures::Sine16(480, 2, 0.5);
    builders::CafFields caf;
    caf.flags = 2;  // little-endian, as ffmpeg writes it
    caf.samples = fixtures::Sine16(480, 2, 0.5);
    // With no size declared the reader has to take the samples up to the end of the file; the row
    // still expects levels.
    caf.sizeUnknown = true;
    builders::CafFields alac = caf;
    alac.format = "alac";
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> ids;
        bool levels;
        const char* fix;  // the start of the fix line, or null for none
    };
    const Case cases[] = {
        {"a.aiff", builders::BuildAiff(aiff), {"not-wav"}, true, "sonaq-host fix "},
        {"a.aifc", builders::BuildAiff(sowt), {"not-wav"}, true, "sonaq-host fix "},
        {"a.au",
         builders::BuildAu(au),
         {"not-wav", "rate-mismatch", "channel-mismatch", "silence"},
         true,
         "sonaq-host fix --rate 48000 --channels 2 "},
        {"master.wav",
         fixtures::BuildWav(master),
         {"not-16-bit", "silence"},
         true,
         "sonaq-host fix "},
        {"adpcm.wav", fixtures::BuildWav(adpcm), {"compressed"}, false, nullptr},
        {"song.flac", flac, {"compressed"}, false, nullptr},
        {"a.w64", builders::BuildW64(w64), {"not-wav"}, true, "sonaq-host fix "},
        {"a.caf", builders::BuildCaf(caf), {"not-wav"}, true, "sonaq-host fix "},
        {"alac.caf", builders::BuildCaf(alac), {"compressed"}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir dir;
        std::string file = dir.Write(c.name, c.bytes);
        // The bandwidth of 4 asks for two channels, which is what gives the mono AU file its
        // channel mismatch and --channels 2 in its fix line.
        CommandOutcome outcome = Check({"--json", "--bandwidth", "4", file});
        json report = json::parse(outcome.out)[0];
        std::vector<std::string> ids;
        for (const json& finding : report["findings"]) ids.push_back(finding["id"]);
        EXPECT_EQ(c.ids, ids) << outcome.out;
        EXPECT_EQ(c.levels, !report["levels"].is_null());
        // In this loop a null marks the compressed formats, for which both an ffmpeg line and a
        // fix line are required.
        if (c.fix == nullptr) {
            // Compressed: a line that only decodes, then the fix line that resamples with ours.
            EXPECT_NE(std::string::npos,
                      report["ffmpeg"].get<std::string>().find("ffmpeg -nostdin -y -i "));
            EXPECT_EQ(std::string::npos, report["ffmpeg"].get<std::string>().find("-ar "));
            EXPECT_EQ(0u, report["fix"].get<std::string>().find("sonaq-host fix --rate 48000 "
                                                                "--channels 2 "))
                << report["fix"];
        } else {
            // Reading a JSON null as a string throws, so a report without a fix line fails here
            // rather than passing unnoticed.
            EXPECT_EQ(0u, report["fix"].get<std::string>().find(c.fix)) << report["fix"];
        }
    }
}

}  // namespace
