// The command lines the tool offers to mend a file: its own `fix`, and `sox` and `ffmpeg` as
// other ways in. Built here only, so `check` and `fix` print the same lines.
#pragma once

#include <string>

namespace tool {

// The name `fix` writes to unless told otherwise: song.wav gives song-fixed.wav.
std::string FixedName(const std::string& file);
// "sonaq-host fix [--rate R] [--channels N] IN IN-fixed.wav", quoted for the shell; a rate or
// channel count of 0 is left out (the file's own is kept).
std::string FixLine(const std::string& file, long rate = 0, long channels = 0);
// The sox command that resamples the file to `rate` as 16-bit PCM, quoted for the shell.
std::string SoxLine(const std::string& file, long rate);
// The ffmpeg command that decodes compressed audio into 16-bit PCM at `rate` with `channels`.
std::string FfmpegLine(const std::string& file, long rate, long channels);

}  // namespace tool
