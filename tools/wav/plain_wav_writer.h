// Writes a file's samples as a plain 16-bit PCM WAV file, as `fix` writes it: the header the
// module takes, then every frame the conversion makes.
#pragma once

#include <cstdint>

#include "wav/replacing_file.h"
#include "wav/sample_converter.h"

namespace tool {

// The size of the data chunk the converted file has.
uint64_t PlainDataBytes(const SampleConverter& converter);

// False when the samples could not all be read; a failed write is left for Commit to report.
bool WritePlainWav(ByteSource& input, SampleConverter& converter, ReplacingFile& output);

}  // namespace tool
