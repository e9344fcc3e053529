/*
 * Keeps scratch files in a directory that lasts as long as its TempDir object, and reads and
 * writes whole files as raw bytes.
 */
#include "fixture_files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

namespace fixtures {
namespace fs = std::filesystem;

TempDir::TempDir() {
    // Keeps directories of one process apart even when the clock gives two of them the same stamp.
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path dir = fs::temp_directory_path() /
                   ("sonaq-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    // Joining an empty name leaves a trailing separator, which Write relies on when it appends the
    // file name directly.
    path_ = (dir / "").make_preferred().string();
}

TempDir::~TempDir() {
    // wine may release a just-closed file a moment later; give it a few tries.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::error_code failed;
        // The overload with an error code reports a failed removal without throwing, so the
        // destructor can try again.
        fs::remove_all(path_, failed);
        if (!failed) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
    std::string path = path_ + name;
    WriteFile(path, bytes);
    return path;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes PairSwapped(Bytes bytes) {
    // Testing i + 1 keeps both indices in range, for empty input too: 1 2 3 becomes 2 1 3.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

}  // namespace fixtures
