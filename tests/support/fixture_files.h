// Fixture files made by the tests themselves, in a fresh directory per test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory in the platform's own form, with its trailing separator.
    const std::string& Path() const { return path_; }
    // Writes a file and answers its full path.
    std::string Write(const std::string& name, const Bytes& bytes) const;

  private:
    std::string path_;
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

// Bytes 0, 1, 2, ... wrapping at 251, so a shifted or repeated stretch is easy to spot.
Bytes Ramp(size_t length, uint8_t start = 0);
// The same bytes with each pair exchanged, a trailing odd byte kept.
Bytes PairSwapped(Bytes bytes);

}  // namespace fixtures
