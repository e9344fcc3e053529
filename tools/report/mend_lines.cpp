/*
 * Builds the command lines as text only; nothing is run and no file is touched. FixedName supplies
 * the output name of the fix and sox lines. DecodedName is derived from it and ties two steps
 * together: the ffmpeg line writes that file and FixDecodedLine reads it.
 */
#include "report/mend_lines.h"

#include "util/shell_word.h"

namespace tool {

std::string FixedName(const std::string& file) {
    size_t slash = file.find_last_of("/\\");
    size_t dot = file.rfind('.');
    // A dot counts as an extension only after the last slash, so "a.b/song" gives
    // "a.b/song-fixed.wav".
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? file.substr(0, dot)
                           : file;
    return stem + "-fixed.wav";
}

std::string FixLine(const std::string& file, long rate, long channels, const std::string& map) {
    std::string line = "sonaq-host fix";
    if (rate != 0) line += " --rate " + std::to_string(rate);
    if (!map.empty()) {
        line += " --map " + map;
    } else if (channels != 0) {
        line += " --channels " + std::to_string(channels);
    }
    return line + " " + ShellWord(file) + " " + ShellWord(FixedName(file));
}

std::string SoxLine(const std::string& file, long rate, long channels) {
    return "sox " + ShellWord(file) + " -t wavpcm -b 16 -e signed-integer -r " +
           std::to_string(rate) + " -c " + std::to_string(channels) + " " +
           ShellWord(FixedName(file));
}

std::string DecodedName(const std::string& file) {
    std::string fixed = FixedName(file);
    // Cuts off the ten characters FixedName has just added, so the suffix here must stay the same
    // as the one there.
    return fixed.substr(0, fixed.size() - std::string("-fixed.wav").size()) + "-decoded.wav";
}

std::string FfmpegLine(const std::string& file) {
    return "ffmpeg -nostdin -i " + ShellWord(file) + " -c:a pcm_f32le " +
           ShellWord(DecodedName(file));
}

std::string FixDecodedLine(const std::string& file, long rate, long channels) {
    const std::string decoded = DecodedName(file);
    return "sonaq-host fix --rate " + std::to_string(rate) + " --channels " +
           std::to_string(channels) + " " + ShellWord(decoded) + " " + ShellWord(FixedName(file));
}

}  // namespace tool
