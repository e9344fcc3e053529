// The command lines the tool offers to mend a file: its own `fix`, and `sox` and `ffmpeg` as
// other ways in. Built here only, so `check` and `fix` print the same lines; each runs as printed,
// as often as it is run, whatever the name (report/withheld_lines.h leaves out those that cannot).
#pragma once

#include <string>

namespace tool {

// The name `fix` writes to unless told otherwise: song.wav gives song-fixed.wav; where the
// system's code page has no place for a character of the name, '_' takes it (日本.wav gives
// __-fixed.wav on Windows), as the module opens names through it.
std::string FixedName(const std::string& file);
// "sonaq-host fix [--rate R] [--channels N | --map LIST] IN IN-fixed.wav", quoted for the shell;
// a rate or channel count of 0 is left out (the file's own is kept), a map stands for the count.
std::string FixLine(const std::string& file, long rate = 0, long channels = 0,
                    const std::string& map = "");
// The sox command that makes the file 16-bit PCM at `rate` with `channels`, quoted for the shell.
std::string SoxLine(const std::string& file, long rate, long channels);
// The name the decode line writes: song.mp3 gives song-decoded.wav.
std::string DecodedName(const std::string& file);
// The ffmpeg command that only decodes compressed audio, into a 32-bit float WAV file at its own
// rate and channels (ffmpeg's resampler is left out: ours follows, in the fix line), writing over
// what an earlier run of it wrote.
std::string FfmpegLine(const std::string& file);
// The fix line that makes what the decode line wrote play on a channel of `rate` and `channels`.
std::string FixDecodedLine(const std::string& file, long rate, long channels);

}  // namespace tool
