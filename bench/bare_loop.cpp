// The best a module could do: fread into one buffer and swap its byte pairs, nothing else.
// The figure the module's data path is measured against.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The same vectorisable swap the module uses, written apart from it.
void SwapPairs(uint8_t* bytes, size_t length) {
    for (size_t i = 0; i + 1 < length; i += 2) {
        uint16_t pair;
        std::memcpy(&pair, bytes + i, 2);
        pair = static_cast<uint16_t>(pair >> 8 | pair << 8);
        std::memcpy(bytes + i, &pair, 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sonaq-bare-loop BUFFER-BYTES FILE\n");
        return 2;
    }
    size_t size = std::strtoul(argv[1], nullptr, 10);
    std::FILE* file = std::fopen(argv[2], "rb");
    if (file == nullptr || size == 0) return 1;
    // As large a stdio buffer as the module's.
    static char fileBuffer[64 * 1024];
    std::setvbuf(file, fileBuffer, _IOFBF, sizeof fileBuffer);
    std::fseek(file, 44, SEEK_SET);
    std::vector<uint8_t> buffer(size);
    uint64_t bytes = 0;
    auto start = std::chrono::steady_clock::now();
    for (size_t got; (got = std::fread(buffer.data(), 1, size, file)) > 0;) {
        SwapPairs(buffer.data(), got);
        bytes += got;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(file);
    std::printf("%llu bytes: %.1f MB/s (check byte %u)\n", static_cast<unsigned long long>(bytes),
                bytes / seconds / 1e6, buffer[0]);
    return 0;
}
