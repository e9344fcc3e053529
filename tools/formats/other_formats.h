// What a file given a raw name holds where it is no audio at all: named only from a signature no
// recording starts with, or as text, so that a document or an archive streamed by mistake is
// told apart from samples.
#pragma once

#include <string>

#include "formats/byte_source.h"

namespace tool {

// "a ZIP archive", "a PNG image", "a RIFF file of form 'AVI '", "text", ...; empty when nothing
// says the bytes are anything but samples.
std::string OtherFormat(ByteSource& bytes);

}  // namespace tool
