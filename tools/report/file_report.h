// Everything the tool finds out about one file by reading it: its format and chunks, its levels,
// silence and loop seam, and the findings a user should act on, with the command lines that mend
// them. What the module says of the file is asked apart (module/module_session.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel_rate.h"
#include "formats/audio_file.h"
#include "formats/byte_source.h"
#include "formats/wav_layout.h"
#include "report/level_meter.h"

namespace tool {

// What a finding means for the user's question, "will this file play as intended?".
enum class Severity {
    kProblem,  // the audio will come out wrong, or not at all
    kWarning,  // it plays as intended, but the user should hear of it
};

struct Finding {
    std::string id;  // stable: "trailing-bytes", "extensible", "loop-click", ...
    std::string text;
    bool fixable;  // `sonaq-host fix` mends it
    Severity severity;
};

struct FileReport {
    std::string file;
    long bandwidth = 4;
    host::ChannelRate channelRate;
    // Where the channel's rate and bandwidth came from.
    enum class Source { kGiven, kDefault, kFile };
    Source rateSource = Source::kDefault;
    Source bandwidthSource = Source::kFile;
    // Why the tool could not open the file, as the system says it; empty when it could.
    std::string openError;
    // Why it could not read what it opened to the end (it changed while it was read); empty
    // when it could.
    std::string readError;

    bool readable = false;
    bool directory = false;  // the name is a directory's
    bool wavName = false;
    AudioFile audio;   // any container's format and samples
    WavLayout layout;  // a WAV file's own chunks, as the module reads them
    SampleEncoding encoding = SampleEncoding::kUnsupported;
    // Levels, silence and seam, measured on every file whose samples the tool decodes, as they
    // are in 16 bits (rounded to nearest, undithered).
    bool measured = false;
    std::vector<ChannelFigures> levels;
    double leadMs = 0;
    double trailMs = 0;
    bool clicks = false;
    uint64_t trailingBytes = 0;
    double trailingMs = 0;
    // For raw data, what nothing in it says and what the figures took it to be; else empty.
    std::string rawNote;
    std::string otherFormat;  // what raw data looks like where it is no audio ("text", ...)

    std::vector<Finding> findings;
    // What the file needs to fit the channel: its rate, its channel count; 0 when it fits.
    long fixRate = 0;
    long fixChannels = 0;
    std::string fixMap;  // a --map the file needs where no standard mix fits; else empty
    std::string fix;     // the `sonaq-host fix` command line; empty when there is nothing to mend
    std::string sox;     // the `sox` command line where the samples need resampling; else empty
    std::string ffmpeg;  // the `ffmpeg` command line that decodes compressed audio; else empty
    // Why a line the findings call for is left out: "no sox line: sox opens names ...".
    std::vector<std::string> withheld;
};

// Reads and measures the file named `file`, streaming, and draws the findings.
FileReport InspectFile(const std::string& file, long bandwidth, host::ChannelRate channelRate);
// The same for bytes from any source, reported under the name `file`.
FileReport InspectBytes(const std::string& file, ByteSource& bytes, long bandwidth,
                        host::ChannelRate channelRate);

}  // namespace tool
