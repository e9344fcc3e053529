// Compressed audio, named only from a signature nothing else has: a user who brings an MP3 is
// told it is one and how to decode it, and no file is called what it may not be.
#pragma once

#include <cstdint>
#include <string>

#include "formats/byte_source.h"

namespace tool {

// "FLAC", "Ogg", "MP3", "AAC (MP4)", ...; empty when no signature says.
std::string CompressedFormat(ByteSource& bytes);
// The compressed format a WAV format tag stands for ("IMA ADPCM", "GSM 6.10", "MP3"); empty
// for any other tag.
std::string CompressedWavTag(uint16_t tag);

}  // namespace tool
