#include "formats/other_formats.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tool {
namespace {

struct Signature {
    const char* bytes;
    size_t length;
    const char* name;
};

// Signatures of four bytes or more, or of three that no sample pair starts with: a recording's
// first samples are near silence, and none of these is.
const Signature kSignatures[] = {
    {"PK\x03\x04", 4, "a ZIP archive"},
    {"PK\x05\x06", 4, "a ZIP archive"},
    {"\x1F\x8B\x08", 3, "gzip-compressed data"},
    {"BZh", 3, "bzip2-compressed data"},
    {"\xFD\x37\x7A\x58\x5A\x00", 6, "xz-compressed data"},
    {"7z\xBC\xAF\x27\x1C", 6, "a 7z archive"},
    {"%PDF-", 5, "a PDF document"},
    {"\x89PNG\r\n\x1A\n", 8, "a PNG image"},
    {"GIF87a", 6, "a GIF image"},
    {"GIF89a", 6, "a GIF image"},
    {"\x7F\x45\x4C\x46", 4, "an ELF program"},
    {"\x1A\x45\xDF\xA3", 4, "a Matroska or WebM file"},
    {"MThd", 4, "a MIDI file"},
    {"ID3", 3, "an ID3 tag, over audio this tool does not recognise"},
};

// Form types of RIFF and IFF files that are no audio this tool reads.
std::string FormOf(ByteSource& bytes, const char* container) {
    char form[4];
    if (!bytes.ReadAt(8, form, sizeof form)) return "";
    return std::string("a ") + container + " file of form '" + std::string(form, 4) + "'";
}

// Bytes that read as text: printable ASCII, tabs and line ends, and whole UTF-8 sequences (one may
// be cut by the end of what was read).
bool IsText(const std::vector<uint8_t>& head) {
    for (size_t i = 0; i < head.size();) {
        const uint8_t c = head[i];
        if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        size_t follow = c >= 0xC2 && c <= 0xDF   ? 1
                        : c >= 0xE0 && c <= 0xEF ? 2
                        : c >= 0xF0 && c <= 0xF4 ? 3
                                                 : 0;
        if (follow == 0) return false;
        for (size_t k = 1; k <= follow; ++k) {
            if (i + k >= head.size()) return true;
            if ((head[i + k] & 0xC0) != 0x80) return false;
        }
        i += follow + 1;
    }
    return !head.empty();
}

}  // namespace

std::string OtherFormat(ByteSource& bytes) {
    constexpr size_t kLooked = 4096;
    std::vector<uint8_t> head(bytes.Size() < kLooked ? static_cast<size_t>(bytes.Size()) : kLooked);
    if (!bytes.ReadAt(0, head.data(), head.size())) return "";
    for (const Signature& signature : kSignatures) {
        if (head.size() >= signature.length &&
            std::memcmp(head.data(), signature.bytes, signature.length) == 0) {
            return signature.name;
        }
    }
    if (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0) return FormOf(bytes, "RIFF");
    if (head.size() >= 12 && std::memcmp(head.data(), "FORM", 4) == 0) return FormOf(bytes, "IFF");
    return IsText(head) ? "text" : "";
}

}  // namespace tool
