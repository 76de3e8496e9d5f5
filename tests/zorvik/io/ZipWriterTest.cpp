/*
 * Builds zip archives with CZipWriter, in memory or on disk, and checks them from three sides:
 * against byte offsets worked out by hand, through CZipReader, and through the unzip and python3
 * commands where they are installed. The writer gets no closing call, so an archive is complete
 * once the writer's scope ends, and the tests look at the bytes after that point. The last test
 * pushes name lengths and member counts past what 16-bit fields hold.
 */
#include "CMemoryWriteFile.h"
#include "CZipReader.h"
#include "CZipWriter.h"
#include "IoTestSupport.h"
#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Everything below stays inside this file when unity builds join test files.
namespace zip_writer_test {

using namespace zorvik;
using namespace qxtest::io;

namespace {

// The top byte is widened to u32 before its shift, because 0x80 or more would run into the sign
// bit of an int. Bytes 50 4B 05 06 give 0x06054B50 whatever the host's byte order.
u32 le32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

std::string bytesOf(const io::CMemoryWriteFile& f) {
    return std::string(reinterpret_cast<const char*>(f.getData()), static_cast<size_t>(f.getSize()));
}

// The name travels as $1, with sh filling $0, so the shell does not parse it as script text.
bool haveCommand(const char* name) {
    return qxtest::runHelper({"sh", "-c", "command -v \"$1\"", "sh", name}).status == 0;
}

std::string runCommand(const std::vector<std::string>& argv, int& status) {
    qxtest::HelperRun run = qxtest::runHelper(argv);
    status = run.status;
    return run.output;
}

// The binary member spells out its length of 10, since a plain C string would end at the leading
// zero byte. The python3 check repeats these names and sizes, so change both together.
const std::vector<std::pair<std::string, std::string>> kMembers = {
    {"readme.txt", "hello zip"},
    {"data/level.bin", std::string(5000, '\x7F')},
    {"empty.txt", ""},
    {"textures/Car_01.pvr", std::string("\0\1\2\3binary", 10)},
};

void writeMembers(io::IWriteFile* file) {
    io::CZipWriter writer(file);
    for (const auto& [name, data] : kMembers)
        EXPECT_TRUE(writer.addFile(name.c_str(), data.data(), static_cast<u32>(data.size())));
}

} // namespace

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
    io::CMemoryWriteFile file;
    { io::CZipWriter writer(&file); }
    const std::string bytes = bytesOf(file);
    ASSERT_EQ(bytes.size(), 22u);
    const u8* p = file.getData();
    EXPECT_EQ(le32(p), 0x06054B50u);
    EXPECT_EQ(le16(p + 8), 0);
    EXPECT_EQ(le16(p + 10), 0);
    EXPECT_EQ(le32(p + 12), 0u);
    EXPECT_EQ(le32(p + 16), 0u);
}

TEST(ZipWriter, OneMemberLayout) {
    io::CMemoryWriteFile file;
    const std::string data(44, 'd');
    {
        io::CZipWriter writer(&file);
        EXPECT_TRUE(writer.addFile("abcdefghij", data.data(), 44));
        EXPECT_EQ(writer.getFileCount(), 1);
    }
    // The local header and name take 30 + 10 bytes, the data 44, the directory entry and name 46 +
    // 10, and the end record 22. That puts the data at 40, the directory at 84 and the end record
    // at 140.
    ASSERT_EQ(file.getSize(), 162);
    const u8* p = file.getData();
    EXPECT_EQ(le32(p), 0x04034B50u);
    EXPECT_EQ(le16(p + 4), 10);
    // Method 0 is stored data, which is why both size fields below hold 44.
    EXPECT_EQ(le16(p + 8), 0);
    EXPECT_EQ(le32(p + 14), io::zipCrc32(data.data(), 44));
    EXPECT_EQ(le32(p + 18), 44u);
    EXPECT_EQ(le32(p + 22), 44u);
    EXPECT_EQ(le16(p + 26), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 40), 44), data) << "data at offset 40";
    EXPECT_EQ(le32(p + 84), 0x02014B50u) << "central directory at 84";
    EXPECT_EQ(le32(p + 84 + 42), 0u) << "local header offset";
    const u8* end = p + 140;
    EXPECT_EQ(le32(end), 0x06054B50u);
    EXPECT_EQ(le16(end + 8), 1);
    EXPECT_EQ(le32(end + 12), 56u);
    EXPECT_EQ(le32(end + 16), 84u);
}

// The layout test compares the header with zipCrc32 itself, so a fixed value is needed to catch a
// mistake in the function.
TEST(ZipWriter, Crc32OfAbc) { EXPECT_EQ(io::zipCrc32("abc", 3), 0x352441C2u); }

TEST(ZipWriter, ArchiveReadsBackThroughTheZipReader) {
    io::CMemoryWriteFile file;
    writeMembers(&file);
    const std::string bytes = bytesOf(file);
    auto reader = adopt(new io::CZipReader(memoryFile(bytes, "written.zip").get(), false, false, 0));
    ASSERT_EQ(reader->getFileCount(), static_cast<s32>(kMembers.size()));
    for (const auto& [name, data] : kMembers) EXPECT_EQ(readAll(adopt(reader->openFile(name.c_str()))), data) << name;
}

TEST(ZipWriter, ArchivePassesUnzipAndPythonZipfile) {
    qxtest::TempDir dir;
    const std::string path = dir.file("written.zip");
    {
        auto file = adopt(io::createWriteFile(path.c_str(), false));
        ASSERT_TRUE(file);
        writeMembers(file.get());
    }
    bool checked = false;
    if (haveCommand("unzip")) {
        int status = 0;
        const std::string out = runCommand({"unzip", "-t", path}, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
        checked = true;
    }
    if (haveCommand("python3")) {
        int status = 0;
        // testzip returns None when the members' checksums match, and infolist keeps archive
        // order, so the printed line is predictable.
        const std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "print(','.join(i.filename + '=' + str(i.file_size) for i in z.infolist()))\n";
        qxtest::writeFileBytes(dir.file("check.py"), script);
        const std::string out = runCommand({"python3", dir.file("check.py"), path}, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("readme.txt=9,data/level.bin=5000,empty.txt=0,textures/Car_01.pvr=10"), std::string::npos)
            << out;
        checked = true;
    }
    if (!checked) GTEST_SKIP() << "neither unzip nor python3 is installed";
}

TEST(ZipWriter, RefusesWhatDoesNotFitItsFields) {
    qxtest::RecordingLogger log;
    io::CMemoryWriteFile file;
    {
        io::CZipWriter writer(&file);
        const core::stringc longName(65536, 'n');
        EXPECT_FALSE(writer.addFile(longName, "x", 1));
        EXPECT_TRUE(log.contains("Zip member name too long"));
        EXPECT_TRUE(writer.addFile(core::stringc(65535, 'm'), "y", 1)) << "the largest name that fits";
        // Starts at 1 because the member with the longest name is already in: 1 + 65534 reaches
        // the 16-bit limit of 65535. Repeated empty names without data count as members too.
        for (int i = 1; i < 65535; ++i) ASSERT_TRUE(writer.addFile("", nullptr, 0));
        EXPECT_FALSE(writer.addFile("one.too.many", "z", 1));
        EXPECT_TRUE(log.contains("Too many zip members"));
        EXPECT_EQ(writer.getFileCount(), 65535);
    }
    const u8* end = file.getData() + file.getSize() - 22;
    EXPECT_EQ(le32(end), 0x06054B50u);
    EXPECT_EQ(le16(end + 10), 65535);
    const std::string bytes = bytesOf(file);
    auto reader = adopt(new io::CZipReader(memoryFile(bytes).get(), false, false, 0));
    EXPECT_EQ(reader->getFileCount(), 65535);
}

}  // namespace zip_writer_test
