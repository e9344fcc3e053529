// Files over 2 GiB, which a 32-bit process can only open and read with 64-bit file offsets,
// stream to their end and loop back. The files are sparse: gigabytes of zeros with markers at
// both ends, quick to read.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "module_fixture.h"

namespace {

using fixtures::Bytes;

constexpr uint64_t kFileSize = 3ull << 30;
constexpr uint32_t kBufferSize = 1 << 20;
const Bytes kStartMarker = {'S', 't', 'a', 'r', 't', '-', '-', '>'};
const Bytes kEndMarker = {'<', '-', '-', '-', '-', 'E', 'n', 'd'};

bool WriteAt(std::FILE* file, uint64_t offset, const Bytes& bytes) {
#if defined(_WIN32)
    if (_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) return false;
#else
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// A sparse file of kFileSize bytes: `head`, zeros, the end marker as its last bytes.
void WriteSparse(const std::string& path, const Bytes& head) {
    fixtures::WriteFile(path, head);
    std::filesystem::resize_file(path, kFileSize);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(WriteAt(file, kFileSize - kEndMarker.size(), kEndMarker));
    ASSERT_EQ(0, std::fclose(file));
}

class LargeFileTest : public ModuleTest {
  protected:
    // Streams the file in a loop until `dataLength` bytes and one more buffer came back, and
    // answers the 16 bytes of the stream around the loop point.
    Bytes StreamAcrossTheLoop(const std::string& name, uint64_t dataLength) {
        Bytes window;
        uint64_t offset = 0;
        uint8_t* free = nullptr;
        session.transcript.keep = false;
        session.buffers.keepHistory = false;
        session.stream.onReturn = [&](uint8_t* buffer, uint32_t count) {
            const uint8_t* data = session.buffers.LastReturned();
            uint64_t from = std::max(offset, dataLength - 8);
            uint64_t to = std::min(offset + count, dataLength + 8);
            for (uint64_t at = from; at < to; ++at) window.push_back(data[at - offset]);
            offset += count;
            free = buffer;
        };
        session.SetRepeat(1);
        session.SetFile(name);
        session.Submit(kBufferSize);
        while (offset < dataLength + kBufferSize && free != nullptr) {
            uint8_t* buffer = free;
            free = nullptr;
            session.Resubmit(buffer, kBufferSize);
        }
        return window;
    }
};

Bytes Joined(const Bytes& first, const Bytes& second) {
    Bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

TEST_F(LargeFileTest, ARawFileOf3GiBStreamsToItsEndAndLoopsToItsStart) {
    Start();
    WriteSparse(dir.Path() + "big.raw", kStartMarker);
    EXPECT_EQ(Joined(kEndMarker, kStartMarker), StreamAcrossTheLoop("big.raw", kFileSize));
}

TEST_F(LargeFileTest, AWavFileOf3GiBStreamsToItsEndAndLoopsToItsFirstSample) {
    Start();
    fixtures::WavFields fields;
    fields.samples = kStartMarker;
    fields.dataSize = static_cast<uint32_t>(kFileSize - 44);
    WriteSparse(dir.Path() + "big.wav", fixtures::BuildWav(fields));
    EXPECT_EQ(fixtures::PairSwapped(Joined(kEndMarker, kStartMarker)),
              StreamAcrossTheLoop("big.wav", kFileSize - 44));
}

}  // namespace
