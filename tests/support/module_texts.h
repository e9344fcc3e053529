// The module's message texts as a user reads them, spelled once for every test. They are copied
// here rather than taken from the module's sources, so a changed text fails a test.
#pragma once

#include <string>

namespace texts {

constexpr char kRiffHeader[] = "Incomplete or invalid RIFF header in .wav file.";
constexpr char kFmtChunk[] =
    "Incomplete or unknown fmt chunk data in .wav file. Expected PCM data with 16 Bits per sample.";
constexpr char kSampleRate[] =
    "Sample rate of .wav file doesn't fit to sample rate currently set in channel. Processing "
    "continues, but input audio signal may sound high- or low-pitched.";
constexpr char kFmtLayout[] = "Unknown fmt chunk layout.";
constexpr char kIncompleteChunk[] = "Incomplete chunk in .wav file.";
constexpr char kDataChunk[] = "No or incomplete data chunk in .wav file.";
constexpr char kChannels[] =
    "Number of channels in .wav file does not fit into channel bandwidth of opened stream.";
constexpr char kNameTooLong[] = "File name longer than 259 characters, file not opened.";
constexpr char kPathTooLong[] = "Path of file longer than 259 characters, file not opened.";
constexpr char kDefaultPathTooLong[] =
    "Default path or its directory longer than 259 characters, default directory unchanged.";
constexpr char kQueueFull[] = "Out of memory, stream buffer handed back empty.";

// The module's own name, which begins every line: the tests load sonaq.so or sonaq.dll.
constexpr char kModuleName[] = "sonaq";

// A message line as the host's WriteMessage sees it: "<module>: <text>".
inline std::string Line(const char* text) {
    return std::string(kModuleName) + ": " + text;
}

// The same line as the test host's transcript records it.
inline std::string Written(int severity, const char* text) {
    return "WriteMessage " + std::to_string(severity) + " " + Line(text);
}

}  // namespace texts
