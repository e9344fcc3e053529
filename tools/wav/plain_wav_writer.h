// Rewrites a file's samples as a plain 16-bit PCM WAV file, as `fix` writes it: the header the
// module takes, then every whole frame of the data chunk, converted to 16 bits.
#pragma once

#include <cstdint>

#include "wav/byte_source.h"
#include "wav/pcm16_converter.h"
#include "wav/replacing_file.h"
#include "wav/wav_layout.h"

namespace tool {

// The size of the data chunk the rewritten file has.
uint64_t PlainDataBytes(const WavLayout& layout);

// False when the samples could not all be read; a failed write is left for Commit to report.
bool WritePlainWav(ByteSource& input, const WavLayout& layout, Pcm16Converter& converter,
                   ReplacingFile& output);

}  // namespace tool
