#include "report/withheld_lines.h"

#include <initializer_list>

#include "formats/plain_wav_writer.h"
#include "report/mend_lines.h"
#include "signal/sample_converter.h"
#include "util/native_path.h"
#include "util/shell_word.h"
#include "util/text_format.h"

namespace tool {
namespace {

struct Line {
    const char* name;  // as the reason names it: "fix", "sox", "decode"
    std::string& text;
};

void Withhold(FileReport& report, std::initializer_list<Line> lines, const std::string& why) {
    std::vector<const char*> names;
    for (const Line& line : lines) {
        if (line.text.empty()) continue;
        names.push_back(line.name);
        line.text.clear();
    }
    if (names.empty()) return;
    std::string which = names[0];
    for (size_t i = 1; i < names.size(); ++i) {
        which += std::string(i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    report.withheld.push_back("no " + which + " line: " + why);
}

// The bytes of samples fix would write: the file's frames at the rate and in the channels the
// report asks of it.
uint64_t FixedDataBytes(const FileReport& report) {
    ConversionPlan plan;
    plan.outRate = static_cast<uint32_t>(report.fixRate);
    const SampleConverter converter(report.audio, plan);
    const auto channels =
        static_cast<uint32_t>(report.fixChannels != 0 ? report.fixChannels : report.audio.channels);
    return PlainDataBytes(converter.OutputFrames(), channels);
}

// A file's name, its folder's left out, as long as a folder holds one: 255 bytes, or on Windows
// 255 UTF-16 units.
constexpr size_t kLongestName = 255;
// The module's name fields hold 260 bytes with their terminator.
constexpr size_t kLongestModuleName = 259;

size_t NameLength(const std::string& path) {
    const std::string name = path.substr(NameStart(path));
#if defined(_WIN32)
    return Wide(name).size();
#else
    return name.size();
#endif
}

// Why the lines that write `written` cannot work, or empty: a name no folder holds, or one the
// module cannot be handed (when the module must open it).
std::string UnwritableName(const std::string& written, bool opened) {
    if (NameLength(written) > kLongestName) {
        return "the name it writes, " + written.substr(NameStart(written)) +
               ", is longer than a name may be: rename the file shorter first";
    }
    std::string handed;
    if (opened && ModuleName(written, handed) && handed.size() > kLongestModuleName) {
        return "the module takes names of up to " + std::to_string(kLongestModuleName) +
               " characters, and the name it writes is longer: rename the file or its folder "
               "shorter first";
    }
    return "";
}

}  // namespace

std::string UnadvisableName(const std::string& file) {
    std::string why = UncarriedWord(file);
    if (!why.empty()) return why;
    std::string folder;
    if (!ModuleName(file.substr(0, NameStart(file)), folder)) {
        return "the module opens names in the system's code page, which has no place for a "
               "character of the folder's: it could open no file written there; move the file "
               "to a folder it can name";
    }
    return "";
}

void WithholdLines(FileReport& report) {
    const std::string unadvisable = UnadvisableName(report.file);
    if (!unadvisable.empty()) {
        Withhold(report, {{"decode", report.ffmpeg}, {"fix", report.fix}, {"sox", report.sox}},
                 unadvisable);
        return;
    }
    if (!report.ffmpeg.empty()) {
        const std::string why = UnwritableName(DecodedName(report.file), false);
        if (!why.empty()) {
            Withhold(report, {{"decode", report.ffmpeg}, {"fix", report.fix}}, why);
            return;
        }
    }
    const std::string why = UnwritableName(FixedName(report.file), true);
    if (!why.empty()) {
        Withhold(report, {{"decode", report.ffmpeg}, {"fix", report.fix}, {"sox", report.sox}},
                 why);
        return;
    }
    std::string asHanded;
    if (!ModuleName(report.file, asHanded)) {
        // sox opens the names it is given through the code page too.
        Withhold(report, {{"sox", report.sox}},
                 "sox opens names in the system's code page, which has no place for a character "
                 "of this one");
    }
    if (report.ffmpeg.empty() && (!report.fix.empty() || !report.sox.empty()) &&
        report.audio.Decodable()) {
        const uint64_t bytes = FixedDataBytes(report);
        if (!FitsPlainWav(bytes)) {
            Withhold(report, {{"fix", report.fix}, {"sox", report.sox}},
                     "in 16 bits its samples would take " + Grouped(bytes) +
                         " bytes, past the 4 GiB a WAV file holds: cut it into parts that fit "
                         "first");
        }
    }
}

}  // namespace tool
