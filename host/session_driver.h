// Sessions of host and script calls in an order chosen from outside: by a fuzzer's bytes or a
// seeded generator. Each session checks what must hold whatever the order: every buffer goes
// back exactly once, in order, within its length, untouched afterwards; no notification reaches
// a released callback or carries a wrong length word; no placeholder slot is called; a raw file
// played once comes back byte for byte.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "host_session.h"

namespace host {

class Choices {
  public:
    virtual ~Choices() = default;
    // A number below `bound` (bound > 0).
    virtual uint32_t Next(uint32_t bound) = 0;
    virtual bool Exhausted() const = 0;
};

// Takes the choices from a fuzzer's input, one byte (or two) each.
class ByteChoices : public Choices {
  public:
    ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Next(uint32_t bound) override;
    bool Exhausted() const override { return position_ >= size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

class SeededChoices : public Choices {
  public:
    SeededChoices(uint32_t seed, uint32_t steps) : generator_(seed), left_(steps) {}
    uint32_t Next(uint32_t bound) override;
    bool Exhausted() const override { return left_ == 0; }

  private:
    std::mt19937 generator_;
    uint32_t left_;
};

// The small files sessions play, written once into a directory.
class SessionFiles {
  public:
    SessionFiles();
    const std::string& Dir() const { return dir_.Path(); }
    const fixtures::Bytes& Raw() const { return raw_; }

  private:
    fixtures::TempDir dir_;
    fixtures::Bytes raw_;
};

// Runs one session on the module `session` has loaded, which may carry state from earlier
// sessions. Answers what went wrong; empty when every property held.
std::vector<std::string> RunSession(HostSession& session, const SessionFiles& files,
                                    Choices& choices);

}  // namespace host
