// The tool's own reading of a WAV file's chunks, for what the module does not tell a user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct WavInfo {
    uint64_t fileSize = 0;
    bool riff = false;  // starts with RIFF....WAVE
    bool hasFormat = false;
    uint32_t formatSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    bool hasData = false;
    uint64_t dataOffset = 0;                    // first sample
    uint64_t dataDeclared = 0;                  // the data chunk's stated size
    std::vector<std::string> chunksBeforeData;  // besides "fmt "
    std::vector<std::string> chunksAfterData;
};

// True for names the module takes as WAV files: ending in .wav in any case.
bool IsWavName(const std::string& name);

// False when the file cannot be read at all.
bool InspectWav(const std::string& path, WavInfo& info);

// The bandwidth a stream needs for the file: twice the channel count of a WAV file, 4 (two
// 16-bit channels) for raw files and unreadable headers.
long DefaultBandwidth(const std::string& path);

}  // namespace tool
