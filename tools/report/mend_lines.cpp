#include "report/mend_lines.h"

#include "util/shell_word.h"

namespace tool {

std::string FixedName(const std::string& file) {
    size_t slash = file.find_last_of("/\\");
    size_t dot = file.rfind('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? file.substr(0, dot)
                           : file;
    return stem + "-fixed.wav";
}

std::string FixLine(const std::string& file, long rate, long channels) {
    std::string line = "sonaq-host fix";
    if (rate != 0) line += " --rate " + std::to_string(rate);
    if (channels != 0) line += " --channels " + std::to_string(channels);
    return line + " " + ShellWord(file) + " " + ShellWord(FixedName(file));
}

std::string SoxLine(const std::string& file, long rate) {
    return "sox " + ShellWord(file) + " -t wavpcm -b 16 -e signed-integer -r " +
           std::to_string(rate) + " " + ShellWord(FixedName(file));
}

std::string FfmpegLine(const std::string& file, long rate, long channels) {
    return "ffmpeg -i " + ShellWord(file) + " -c:a pcm_s16le -ar " + std::to_string(rate) +
           " -ac " + std::to_string(channels) + " " + ShellWord(FixedName(file));
}

}  // namespace tool
