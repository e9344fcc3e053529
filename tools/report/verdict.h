// The answer to the user's question, "will this file play as intended on this channel?": no
// when the module rejects it or any finding is a problem, yes with warnings when findings only
// warn. The module's own answer is a part of it, not all of it: the module opens any name that
// does not end in .wav as raw samples, an MP3 or an AIFF file among them, and streams it as noise.
#pragma once

#include <cstddef>
#include <string>

#include "module/module_session.h"
#include "report/file_report.h"

namespace tool {

struct Verdict {
    bool plays = false;   // as intended
    size_t problems = 0;  // findings that make the audio come out wrong, and a refusal
    size_t warnings = 0;
    bool strict = false;  // warnings fail the file as problems do (check --strict)
};

Verdict JudgeFile(const FileReport& report, const ModuleAnswer& module, bool strict = false);

// "a 48 000 Hz channel of bandwidth 4 (2 channels; the rate by default, the bandwidth from the
// file)": the channel a file was judged against, and where its figures came from.
std::string ChannelWords(const FileReport& report);

// "plays as intended on ...", "plays as intended, with 2 warnings, on ...", "WILL NOT PLAY AS
// INTENDED on ...", or where only warnings fail it, "WILL NOT PLAY AS INTENDED under --strict,
// for 2 warnings (silence, clipping), on ...".
std::string VerdictLine(const FileReport& report, const Verdict& verdict);

// The verdict's word in JSON: "plays" or "will-not-play".
const char* VerdictWord(const Verdict& verdict);

}  // namespace tool
