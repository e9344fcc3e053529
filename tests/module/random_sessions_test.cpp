// Thousands of short sessions in random order, each checking the properties that must hold
// whatever a host or script does. A failure names the seed that replays it:
// SONAQ_SEED=<seed> runs that one session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "session_driver.h"

namespace {

constexpr uint32_t kFirstSeed = 1;
constexpr uint32_t kSessions = 5000;
constexpr uint32_t kChoicesPerSession = 400;

TEST(RandomSessions, EveryBufferGoesBackOnceInOrderWhateverTheCalls) {
    // One load kept for the whole run, so sessions meet a module with earlier sessions' state.
    host::LoadedModule kept;
    ASSERT_TRUE(kept.Load(host::DefaultModulePath())) << kept.Error();
    host::SessionFiles files;

    uint32_t first = kFirstSeed;
    uint32_t count = kSessions;
    if (const char* seed = std::getenv("SONAQ_SEED")) {
        first = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
        count = 1;
    }
    for (uint32_t seed = first; seed < first + count; ++seed) {
        host::HostSession session;
        ASSERT_TRUE(session.Load()) << session.LoadError();
        host::SeededChoices choices(seed, kChoicesPerSession);
        std::vector<std::string> problems = host::RunSession(session, files, choices);
        ASSERT_TRUE(problems.empty()) << "seed " << seed << ": " << problems.front();
    }
}

}  // namespace
