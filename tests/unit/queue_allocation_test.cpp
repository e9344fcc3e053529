// A buffer that cannot be queued for lack of memory must still go back to the host, at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "frame/vfromfile.h"
#include "module_texts.h"

namespace {

// Read by the replaced operator new below, which serves the whole test program, so it must be true
// only around the call under test.
bool failQueueAllocation = false;

}  // namespace

// The queue allocates its entries with the nothrow form; only that form is made to fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failQueueAllocation) return nullptr;
    // malloc may answer a request for zero bytes with null, which the caller would take for a
    // failed allocation.
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    std::free(pointer);
}

namespace sonaq {
namespace {

// Keeps the pointer and byte count of each hand-back, so the test can tell which buffer returned
// and how much it carried.
struct RecordingStreamHost : StreamHost {
    int32_t SONAQ_CALL GetVersion(int32_t*, int32_t*) override { return 1; }
    int32_t SONAQ_CALL ReturnBuffer(int32_t, void* buffer, uint32_t count) override {
        returned.push_back({buffer, count});
        return 0;
    }
    int32_t SONAQ_CALL GetSampleRate(int32_t*) override { return 1; }
    std::vector<std::pair<void*, uint32_t>> returned;
};

struct RecordingScriptHost : ScriptHost {
    int32_t SONAQ_CALL Reserved1() override { return 0; }
    int32_t SONAQ_CALL GetCallback(CallbackHandle**, const char*, int32_t, const char*, const char*,
                                   char*, int32_t) override {
        return 1;
    }
    int32_t SONAQ_CALL ReleaseCallback(CallbackHandle*) override { return 0; }
    int32_t SONAQ_CALL WriteMessage(int32_t severity, const char* text) override {
        // The severity is put in front of the text, so a test has to search the line for a message
        // and not compare it whole.
        lines.push_back(std::to_string(severity) + " " + text);
        return 0;
    }
    std::vector<std::string> lines;
};

TEST(QueueAllocation, ABufferThatCannotBeQueuedGoesBackEmptyAtOnce) {
    RecordingStreamHost streamHost;
    RecordingScriptHost scriptHost;
    VFromFile& instance = Instance();
    instance.streamHost = &streamHost;
    instance.scriptHost = &scriptHost;
    uint8_t buffer[16];

    failQueueAllocation = true;
    // The call still returns 0; the failure shows only in the hand-back with a count of 0 and in
    // the message to the script host.
    EXPECT_EQ(0, instance.SubmitBuffer(buffer, sizeof buffer, 0, 0, 0, 0));
    failQueueAllocation = false;

    ASSERT_EQ(1u, streamHost.returned.size());
    EXPECT_EQ(buffer, streamHost.returned[0].first);
    EXPECT_EQ(0u, streamHost.returned[0].second);
    ASSERT_EQ(1u, scriptHost.lines.size());
    EXPECT_NE(std::string::npos, scriptHost.lines[0].find(texts::kQueueFull));
    EXPECT_TRUE(instance.bufferQueue.Empty());
    // Both hosts live on this stack frame, while the instance is only borrowed through a
    // reference, so it must let go of them before they are destroyed.
    instance.streamHost = nullptr;
    instance.scriptHost = nullptr;
}

}  // namespace
}  // namespace sonaq
