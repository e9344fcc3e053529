// The WAV layer reads bytes in memory exactly as it reads the same bytes from a file, so what is
// fuzzed in memory is what runs on users' files.
#include "formats/byte_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "fixture_files.h"
#include "formats/input_file.h"
#include "report/file_report.h"
#include "wav_builder.h"

namespace {

TEST(ByteSource, MemoryAndFileGiveTheSameReport) {
    fixtures::WavFields fields;
    fields.samples = fixtures::Sine16(480, 2, 0.5, 1);
    // Both chunk bodies have odd lengths, 5 and 9, so RIFF's padding to even offsets comes into
    // play on either side of the samples.
    fields.chunksBeforeData = {{"LIST", {}, fixtures::Bytes(5, 'i')}};
    fields.trailer = fixtures::ChunkBytes("id3 ", fixtures::Bytes(9));
    fixtures::Bytes bytes = fixtures::BuildWav(fields);
    fixtures::TempDir dir;
    std::string path = dir.Write("f.wav", bytes);

    tool::MemoryBytes memory(bytes.data(), bytes.size());
    // The path goes in along with the bytes because a finding can depend on the file's name.
    tool::FileReport fromMemory = tool::InspectBytes(path, memory, 4, host::ChannelRate());
    tool::FileReport fromFile = tool::InspectFile(path, 4, host::ChannelRate());
    ASSERT_TRUE(fromMemory.readable);
    EXPECT_EQ(fromFile.layout.chunks.size(), fromMemory.layout.chunks.size());
    EXPECT_EQ(fromFile.layout.dataOffset, fromMemory.layout.dataOffset);
    EXPECT_EQ(fromFile.layout.Frames(), fromMemory.layout.Frames());
    // Equal counts are asserted first, since the loop indexes both lists by the length of one.
    ASSERT_EQ(fromFile.findings.size(), fromMemory.findings.size());
    for (size_t i = 0; i < fromFile.findings.size(); ++i) {
        EXPECT_EQ(fromFile.findings[i].text, fromMemory.findings[i].text);
    }
    ASSERT_EQ(2u, fromMemory.levels.size());
    EXPECT_EQ(fromFile.levels[0].peakDbfs, fromMemory.levels[0].peakDbfs);
    EXPECT_EQ(fromFile.fix, fromMemory.fix);
}

TEST(ByteSource, ReadsNothingOutsideTheBytes) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    tool::MemoryBytes memory(bytes, sizeof bytes);
    uint8_t got[4] = {};
    // ReadAt is all or nothing: 2 bytes from offset 2 end exactly at the size of 4, while 2 from
    // offset 3 would end at 5 and are refused. Offset 5 is refused even for zero bytes.
    EXPECT_TRUE(memory.ReadAt(2, got, 2));
    EXPECT_EQ(3, got[0]);
    EXPECT_FALSE(memory.ReadAt(3, got, 2));
    EXPECT_FALSE(memory.ReadAt(5, got, 0));
    EXPECT_FALSE(memory.Seek(5));
    ASSERT_TRUE(memory.Seek(3));
    // Read, unlike ReadAt, gives what is left: 1 byte from offset 3 when 4 are asked for.
    EXPECT_EQ(1u, memory.Read(got, 4));
}

TEST(ByteSource, ADirectoryIsNoFileToRead) {
    fixtures::TempDir dir;
    tool::InputFile file;
    // POSIX lets a directory be opened for reading and fails only at the read, so Open has to
    // refuse it itself.
    EXPECT_FALSE(file.Open(dir.Path()));
    EXPECT_TRUE(tool::IsDirectory(dir.Path()));
    tool::FileReport report = tool::InspectFile(dir.Path(), 4, host::ChannelRate());
    EXPECT_TRUE(report.directory);
    EXPECT_EQ(std::strerror(EISDIR), report.openError);
    EXPECT_FALSE(report.readable);
}

}  // namespace
