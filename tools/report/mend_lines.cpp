#include "report/mend_lines.h"

#include "util/native_path.h"
#include "util/shell_word.h"

namespace tool {
namespace {

// The name without its extension.
std::string Stem(const std::string& file) {
    size_t dot = file.rfind('.');
    return dot != std::string::npos && dot >= NameStart(file) ? file.substr(0, dot) : file;
}

// The name as an operand no program takes for something else: a relative name that begins with
// '-' would be an option, with '|' sox's pipe from a command, and one whose first part holds ':'
// ffmpeg's protocol; "./" in front makes each a plain file again.
std::string Operand(const std::string& file) {
#if defined(_WIN32)
    return !file.empty() && file[0] == '-' ? ".\\" + file : file;
#else
    const bool relative = !file.empty() && file[0] != '/';
    const bool taken = !file.empty() && (file[0] == '-' || file[0] == '|');
    const bool protocol = file.find(':') < file.find('/');
    return relative && (taken || protocol) ? "./" + file : file;
#endif
}

std::string Word(const std::string& file) {
    return ShellWord(Operand(file));
}

}  // namespace

std::string FixedName(const std::string& file) {
    // The module opens what fix writes: its name must be one the module can be handed.
    const std::string stem = Stem(file);
    const size_t start = NameStart(file);
    return stem.substr(0, start) + NameableName(stem.substr(start)) + "-fixed.wav";
}

std::string FixLine(const std::string& file, long rate, long channels, const std::string& map) {
    std::string line = "sonaq-host fix";
    if (rate != 0) line += " --rate " + std::to_string(rate);
    if (!map.empty()) {
        line += " --map " + map;
    } else if (channels != 0) {
        line += " --channels " + std::to_string(channels);
    }
    return line + " " + Word(file) + " " + Word(FixedName(file));
}

std::string SoxLine(const std::string& file, long rate, long channels) {
    // sox reads `[1].wav` as a pattern, and takes the files it matches instead.
    const bool pattern = file.find_first_of("*?[") != std::string::npos;
    return std::string("sox ") + (pattern ? "--no-glob " : "") + Word(file) +
           " -t wavpcm -b 16 -e signed-integer -r " + std::to_string(rate) + " -c " +
           std::to_string(channels) + " " + Word(FixedName(file));
}

std::string DecodedName(const std::string& file) {
    return Stem(file) + "-decoded.wav";
}

std::string FfmpegLine(const std::string& file) {
    // -y: run again, it writes its file again, as fix does.
    return "ffmpeg -nostdin -y -i " + Word(file) + " -c:a pcm_f32le " + Word(DecodedName(file));
}

std::string FixDecodedLine(const std::string& file, long rate, long channels) {
    const std::string decoded = DecodedName(file);
    return "sonaq-host fix --rate " + std::to_string(rate) + " --channels " +
           std::to_string(channels) + " " + Word(decoded) + " " + Word(FixedName(file));
}

}  // namespace tool
