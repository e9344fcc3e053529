// The command lines the tool offers to mend a file: its own `fix`, and `sox` for what fix does
// not do. Built here only, so `check` and `fix` print the same lines.
#pragma once

#include <string>

namespace tool {

// The name `fix` writes to unless told otherwise: song.wav gives song-fixed.wav.
std::string FixedName(const std::string& file);
// "sonaq-host fix IN IN-fixed.wav", quoted for the shell.
std::string FixLine(const std::string& file);
// The sox command that resamples the file to `rate` as 16-bit PCM, quoted for the shell.
std::string SoxLine(const std::string& file, long rate);

}  // namespace tool
