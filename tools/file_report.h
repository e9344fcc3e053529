// Everything `check` finds out about one file: the module's own verdict and lines, the file's
// format and chunks, its levels, silence and loop seam, and the findings a user should act on,
// with the command lines that mend them. Rendered as text or as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "call_record.h"
#include "level_meter.h"
#include "pcm16_converter.h"
#include "wav_layout.h"

namespace tool {

struct Finding {
    std::string id;  // stable: "trailing-bytes", "extensible", "loop-click", ...
    std::string text;
    bool fixable;  // `sonaq-host fix` mends it
};

struct FileReport {
    std::string file;
    long bandwidth = 4;
    long channelRate = 48000;
    bool accepted = false;
    // The module's notifications and message lines, in order, but for the closing state 0.
    std::vector<host::CallRecord> module;

    bool readable = false;
    bool wavName = false;
    WavLayout layout;
    SampleEncoding encoding = SampleEncoding::kUnsupported;
    // Levels, silence and seam are measured on 16-bit PCM data only.
    bool measured = false;
    std::vector<ChannelFigures> levels;
    double leadMs = 0;
    double trailMs = 0;
    bool clicks = false;
    uint64_t trailingBytes = 0;
    double trailingMs = 0;

    std::vector<Finding> findings;
    std::string fix;  // the `sonaq-host fix` command line; empty when there is nothing to mend
    std::string sox;  // the `sox` command line where the samples need resampling; else empty
};

// Reads and measures the file, streaming, and draws the findings. The module's part is filled
// in by the caller before or after.
FileReport InspectFile(const std::string& file, long bandwidth, long channelRate);

// The name `fix` writes to unless told otherwise: song.wav gives song-fixed.wav.
std::string FixedName(const std::string& file);
// A word quoted for the shell of this platform, where it needs quoting.
std::string ShellWord(const std::string& word);

std::string ReportText(const FileReport& report);
// One JSON object for the report, as text.
std::string ReportJson(const std::vector<FileReport>& reports);

}  // namespace tool
