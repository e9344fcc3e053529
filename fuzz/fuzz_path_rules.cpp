// The path rules on arbitrary default paths, names and executable paths, long ones included:
// every result is terminated and at most 259 characters, or refused; nothing is written past a
// field.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "stream/path_resolution.h"

namespace {

// A field with a fence behind it that must stay untouched.
struct FencedField {
    sonaq::TextField field;
    unsigned char fence[32];

    FencedField() {
        std::memset(field, 'F', sizeof field - 1);
        field[sizeof field - 1] = '\0';
        std::memset(fence, 0xAB, sizeof fence);
    }
    void RequireIntact() const {
        for (unsigned char byte : fence) Require(byte == 0xAB, "nothing written past the field");
        Require(std::memchr(field, '\0', sizeof field) != nullptr, "the field is terminated");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three texts separated by zero bytes: default path, name, executable path.
    std::string parts[3];
    size_t part = 0;
    for (size_t i = 0; i < size && part < 3; ++i) {
        if (data[i] == 0) {
            ++part;
        } else {
            parts[part] += static_cast<char>(data[i]);
        }
    }

    FencedField directory;
    std::strcpy(directory.field, "C:\\previous\\");
    bool normalized = sonaq::NormalizeDirectory(parts[0].c_str(), directory.field);
    directory.RequireIntact();
    if (!normalized) Require(std::strcmp(directory.field, "C:\\previous\\") == 0, "kept");

    FencedField path;
    bool resolved = sonaq::ResolvePathWith(parts[1].c_str(), directory.field,
                                           part >= 2 ? parts[2].c_str() : nullptr, path.field);
    path.RequireIntact();
    Require(resolved ? std::strlen(path.field) <= 259 : path.field[0] == '\0',
            "a result fits or is refused");
    return 0;
}
