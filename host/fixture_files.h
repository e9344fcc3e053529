// Files a test or a scenario makes for itself, in a fresh directory of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wav_builder.h"

namespace fixtures {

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

// The same bytes with each pair exchanged, a trailing odd byte kept.
Bytes PairSwapped(Bytes bytes);

}  // namespace fixtures
