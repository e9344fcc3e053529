// What a user should act on in a file, drawn from its layout and figures: each finding with a
// stable id, its text and whether `fix` mends it.
#pragma once

#include <string>

#include "module/module_session.h"
#include "report/file_report.h"

namespace tool {

// A finding with the severity its id has.
void AddFinding(FileReport& report, const char* id, const std::string& text, bool fixable);
Severity SeverityOf(const std::string& id);

// A file the module streams as raw samples.
void RawFindings(FileReport& report);
// Compressed audio, named by its signature or its WAV format tag.
void CompressedFindings(FileReport& report);
// An AIFF, AU, W64 or CAF file, which the module does not read.
void ContainerFindings(FileReport& report);
// The file's rate and channel count against the channel's.
void ChannelFindings(FileReport& report);
// What the levels and the seam show.
void LevelFindings(FileReport& report);
// A WAV file's format chunk, as the module and the channel see it.
void FormatFindings(FileReport& report);
// A WAV file's data: its size, what follows it, its seam and levels.
void DataFindings(FileReport& report);
// What the module's answer adds: a name it could not be handed.
void ModuleFindings(FileReport& report, const ModuleAnswer& module);

}  // namespace tool
